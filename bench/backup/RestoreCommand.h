#pragma once
// backupbench's restore command (RestoreCommand.cpp): argv[1] is "restore".

int RunRestoreCommand(int argc, char** argv);
