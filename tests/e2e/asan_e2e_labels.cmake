# Read by CTest after the discovered end-to-end tests: those of the sanitized run get their
# second label.
set_tests_properties(${ORVL_ASAN_E2E_TESTS} PROPERTIES LABELS "e2e;asan-e2e")
