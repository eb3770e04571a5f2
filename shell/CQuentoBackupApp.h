#pragma once
// What a new process of the program does. Without arguments it becomes the running instance (unless
// one runs already, when it ends at once): it runs the hidden main window until the program ends.
// With arguments it is a launcher: it forwards its command word to the running instance, starting one
// first when none runs and waiting (bounded) until it is ready, and ends.

#include <string>

class CQuentoBackupApp {
public:
    // How long a launcher waits for the instance it started to be ready.
    static constexpr int kReadyTimeoutMs = 30000;
    // How long "/Quit" waits for the running instance to end.
    static constexpr int kQuitWaitMs = 5000;
    static constexpr int kConnectTimeoutMs = 2000;

    // The process's exit status. `argc`/`argv` as main got them; the QApplication is made here.
    int InitInstance(int argc, char** argv);

private:
    int RunInstance(int argc, char** argv);
    int RunLauncher(int argc, char** argv, const std::string& commandLine);
};
