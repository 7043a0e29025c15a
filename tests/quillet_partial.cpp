// A library with only three of the eleven exports, for binding tests: it
// records its calls in the file named by QUILLET_LOG.
#include <windows.h>

#include <cstdio>

#include "quillet/QuilletApi.h"

namespace {
int g_instance;

void Record(const char* line) {
    wchar_t path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"QUILLET_LOG", path, MAX_PATH)) return;
    FILE* file = _wfopen(path, L"ab");
    if (!file) return;
    std::fprintf(file, "partial %s\r\n", line);
    std::fclose(file);
}
}  // namespace

extern "C" __declspec(dllexport) int QUILLET_CALL USCreate(QuilletInstance* instance) {
    Record("USCreate");
    if (instance) *instance = &g_instance;
    return 0;
}

extern "C" __declspec(dllexport) int QUILLET_CALL USDelete(QuilletInstance) {
    Record("USDelete");
    return 0;
}

extern "C" __declspec(dllexport) int QUILLET_CALL USDoAllUpdatesWithUI(QuilletInstance instance) {
    Record(instance == &g_instance ? "USDoAllUpdatesWithUI" : "USDoAllUpdatesWithUI foreign instance");
    return 7;
}
