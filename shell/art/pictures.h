// The picture generators behind the image store. Each returns a new image of
// exactly the size it is given or documents.
#pragma once

#include <QImage>
#include <QSize>

#include "image_store.h"

namespace orvl::art {

// Button bar: button 0..9 (send, chat, start, continue, settings, hide,
// records, history, rules, exit), highlighted or not, in the given size.
QImage BarButton(int button, bool lit, QSize size);
// Dialog buttons 0..7 (OK, OK lit, Cancel, Cancel lit, off, on, Mandarin, dialect).
QImage DialogButton(int index, QSize size);
// Action 0..4 (chi, peng, gang, hu, pass) in state 0 grey, 1 coloured, 2 red.
QImage ActionButton(int action, int state);
QImage PropsStoreButton(bool lit);
// Claim word 0..7 (see WordsIds).
QImage ClaimWord(int index, QSize size);

QImage DieFace(int pips);                 // 50 x 56
QImage TumblingDie(int frame, int side);  // side x side
QImage SmallDie(int pips);                // 24 x 24

QImage Portrait(bool female, int number);  // 85 x 90, number 1..10

// Compass for the own seat whose SeatBit is 2^seatBitIndex.
QImage Compass(int seatBitIndex);
// Follow-the-dealer bubble, tail towards ViewSeat 1, 2 or 3.
QImage FollowBubble(int viewSeat, QSize size);

// Video toolbar icon of id 850..864 and a video window background of the
// given size (drawn at `scale` of the full-size design).
QImage VideoIcon(int id, QSize size);
QImage VideoFrame(QSize size, qreal scale);

QImage TableBackground(bool small);
QImage DesignPiece(Piece piece);

}  // namespace orvl::art
