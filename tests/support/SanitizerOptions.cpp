// The sanitizer runtimes' settings for the test programs of a sanitized tree,
// built into the programs so that a run by hand behaves as the run by CTest.
// The runtimes look these functions up when they start; without a sanitizer
// this file is empty.
//
// Every report fails the test that caused it: AddressSanitizer and
// UndefinedBehaviorSanitizer stop the program, ThreadSanitizer reports each
// race once and then ends the program with a failing exit code. Leaks are not
// reported: JUCE's and the X and font libraries' process-wide caches stay
// allocated until exit by design.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRAKMORA_SANITIZER_OPTION __attribute__ ((visibility ("default"), used))
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" BRAKMORA_SANITIZER_OPTION const char* __asan_default_options()
{
    return "detect_leaks=0:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1";
}

extern "C" BRAKMORA_SANITIZER_OPTION const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

#if defined(__SANITIZE_THREAD__)
extern "C" BRAKMORA_SANITIZER_OPTION const char* __tsan_default_options()
{
    return "halt_on_error=0:second_deadlock_stack=1:history_size=4";
}
#endif
