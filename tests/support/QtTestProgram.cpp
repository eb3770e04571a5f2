#include "tests/support/QtTestProgram.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace testsupport {

int RunQtTestClass(const QtTestClass* classes, int count, int argc, char** argv) {
    const char* wanted = argc > 1 ? argv[1] : "";
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(classes[i].name, wanted) != 0)
            continue;
        // Qt Test sees the program and the arguments after the class, as if it were the program.
        std::vector<char*> args{argv[0]};
        args.insert(args.end(), argv + 2, argv + argc);
        args.push_back(nullptr);
        return classes[i].run(argc - 1, args.data());
    }
    std::fprintf(stderr, "Usage: %s CLASS [Qt Test arguments]\n", argc > 0 ? argv[0] : "program");
    if (*wanted)
        std::fprintf(stderr, "No test class '%s' here. ", wanted);
    std::fprintf(stderr, "Classes:\n");
    for (int i = 0; i < count; ++i)
        std::fprintf(stderr, "  %s\n", classes[i].name);
    return 2;
}

}  // namespace testsupport
