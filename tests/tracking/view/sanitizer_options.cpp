// The sanitizers' defaults for the widget tests. Qt and the uninstrumented
// libraries keep memory to the end of the process, so leaks say nothing
// here; vectors filled by uninstrumented code carry no container marks.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:detect_container_overflow=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
