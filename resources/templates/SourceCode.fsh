[Main]
Description=Source code
BkPath=<USERDIR>src
bRecursive=1
iIncludeMethod=0

[IncFileTypesList]
Size=17
Item_0=C source;*.c;;38
Item_1=C++ source;*.cc;;38
Item_2=CMake file;*.cmake;;38
Item_3=C++ source;*.cpp;;38
Item_4=Go source;*.go;;38
Item_5=C header;*.h;;38
Item_6=C++ header;*.hpp;;38
Item_7=Java source;*.java;;38
Item_8=JavaScript source;*.js;;38
Item_9=Python script;*.py;;38
Item_10=Qt resources;*.qrc;;38
Item_11=Rust source;*.rs;;38
Item_12=Shell script;*.sh;;38
Item_13=TypeScript source;*.ts;;38
Item_14=Qt form;*.ui;;38
Item_15=CMake file;cmakelists.txt;;38
Item_16=Makefile;makefile;;38

[ExcFileTypesList]
Size=6
Item_0=Lock file;*.lock;;38
Item_1=Object file;*.o;;38
Item_2=Compiled Python;*.pyc;;38
Item_3=Editor swap file;*.swp;;38
Item_4=Temporary file;*.tmp;;38
Item_5=Backup copy;*~;;38

