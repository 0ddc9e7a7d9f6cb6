// Linked into every program of the sanitizer build (RBL_SANITIZE).

// Libraries loaded at run time stay loaded. Mesa unloads its GL driver at eglTerminate while the
// driver's globals still hold what it allocated; the leak checker, running at exit, would report
// those blocks as lost and could not even name the code that made them.
int dlclose(void* Handle)
{
    (void)Handle;
    return 0;
}

// Leaks inside system libraries that no code of ours can mend: the OpenXR loader keeps a little
// of every instance after xrDestroyInstance; SDL leaves libdbus's shared connection open at quit.
const char* __lsan_default_suppressions(void)
{
    return "leak:libopenxr_loader.so\n"
           "leak:libdbus-1.so\n";
}
