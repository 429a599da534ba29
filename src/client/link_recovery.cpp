// Reaching the server through a proxy, getting the seat back after the link dropped, and
// the link's state as test runs read it.
#include "client/client.h"

#include <algorithm>
#include <cstring>

#include "platform/exit_codes.h"

namespace orvl {

namespace {
// A proxy that cannot be reached within this is taken as one that refused.
constexpr double kProxyConnectWait = 10.0;
// Login runs (200 ms apart) without a connection before a first login gives up: 10 s.
constexpr int kLoginRunsBeforeGivingUp = 50;
constexpr const char* kUnreachable = "连接服务器失败，请检查服务器地址和您的网络！";
}  // namespace

void Client::StartProxy(bool reconnecting) {
  // A reconnection keeps the frames not yet handled and those not yet sent.
  link.BeginProxy({params.ProxyUser, params.ProxyPassword, params.ServerHost, params.ServerPort},
                  reconnecting);
  ports.socket.SetRemote(params.ProxyHost, params.ProxyPort);
  ports.socket.Connect();
  {
    proxyConnecting_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{proxyConnecting_};
    WaitUntil([this] { return ports.socket.State() == SocketState::Connected ||
                              ports.socket.State() == SocketState::Closed; },
              kProxyConnectWait);
  }
  if (!ports.socket.IsConnected()) {
    ports.socket.Close();
    // Between attempts of a reconnection an unreachable proxy is just a failed attempt.
    if (!reconnecting) {
      ports.window.MessageBox("提示", Socks5::kGreetingRefused);
      ProxyRefused(Socks5::kGreetingRefused);
    }
    return;
  }
  st.AwaitingLogin = true;
  link.Greet();
  link.WatchLink.Set();
}

void Client::ProxyRefused(const char* failure) {
  // A reconnection tries again; without a seat to get back nothing would, so the lobby
  // (or the start window) gets its window back and hears why from the exit code.
  if (st.g_bCanRecon) return;
  int code = exit_code::kProxyUnreachable;
  if (std::strcmp(failure, Socks5::kAuthenticationRefused) == 0) code = exit_code::kProxyAuthRefused;
  if (std::strcmp(failure, Socks5::kConnectRefused) == 0) code = exit_code::kProxyTunnelRefused;
  RestoreLobby();
  EndProgram(code);
}

void Client::LoginRunDone(bool sent) {
  // A reconnection has attempts of its own; only a first login is bounded here.
  if (sent || st.g_bCanRecon) {
    unsentLoginRuns_ = 0;
    return;
  }
  // A refused connection leaves the socket closed, and a closed socket never connects.
  if (ports.socket.State() == SocketState::Closed) ports.socket.Connect();
  if (++unsentLoginRuns_ < kLoginRunsBeforeGivingUp) return;
  unsentLoginRuns_ = 0;
  link.LoginPending.Clear();
  ports.socket.Close();
  view.SetStatusLine(0, kUnreachable);
  ports.window.MessageBox("提示", kUnreachable);
  RestoreLobby();
  EndProgram(exit_code::kUnreachable);
}

void Client::WireReconnection() {
  auto& h = reconnection.hooks;
  h.attempt = [this] { StartReconnect(); };
  h.busy = [this] { return proxyConnecting_; };
  h.giveUp = [this] {
    ports.window.MessageBox("提示", "重连失败，请检查您的网络！");
    RestoreLobby();
    EndProgram(exit_code::kReconnectFailed);
  };
}

void Client::StartReconnect() {
  view.SetStatusLine(1, "");
  view.SetStatusLine(0, "正在重新连接服务器...");
  link.PrepareReconnection(betweenHands.ReconnectKey);
  link.DirectMode = true;
  ports.socket.Close();
  if (params.ProxyMode == 5) {
    link.LoginPending.Clear();
    StartProxy(true);
  } else {
    ports.socket.SetRemote(params.ServerHost, params.ServerPort);
    ports.socket.Connect();
    link.LoginPending.Set();
  }
}

void Client::OnReconnectReply(const wire::Received& f) {
  if ((f.value[3] & 0xFF) != 1) {
    props.SettleNow();
    props.CloseDisplay();
    ports.window.MessageBox("提示", "重连服务器失败，退出后请重新入座！");
    RestoreLobby();
    EndProgram(exit_code::kReconnectRefused);
  }
  reconnection.Accepted();
  view.SetStatusLine(1, "");
  view.SetStatusLine(0, "正在重连服务器，请等待...！");
  st.LoggedIn = true;
  st.Reconnected = true;
  // What was missed follows at once: the client catches up with the table.
  behind_ = true;
  link.SendPending.Set();
  props.LinkState(true);
}

std::string Client::StateDump() const {
  const auto& me = st.custom[0];
  std::vector<int> codes;
  for (int i = me.handStart; i < me.handStart + me.sum && i < kSlots; ++i)
    if (i >= 0) codes.push_back(CodeAt(me, i));
  std::sort(codes.begin(), codes.end());
  std::string out = "link tag=" + std::to_string(link.LinkTag[0] | link.LinkTag[1] << 8) +
                    " frames=" + std::to_string(link.TaggedFrames) +
                    " busy=" + std::to_string(router.Busy() || play.DiscardUnanswered() ? 1 : 0) +
                    " waiting=" + std::to_string(link.RecvRing.Waiting() / wire::kFrameSize) +
                    "\nhand concealed=";
  for (std::size_t i = 0; i < codes.size(); ++i)
    out += (i ? "," : "") + std::to_string(codes[i]);
  return out + "\n" + video.StateLine();
}

}  // namespace orvl
