/*
 * Runs the application object; its result is the exit code.
 */
#include "shell/CQuentoBackupApp.h"

int main(int argc, char** argv) {
    CQuentoBackupApp app;
    return app.InitInstance(argc, argv);
}
