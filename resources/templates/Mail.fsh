[Main]
Description=Mail
BkPath=<USERDIR>.thunderbird
bRecursive=1
iIncludeMethod=1

[IncFileTypesList]
Size=0

[ExcFileTypesList]
Size=7
Item_0=Lock file;*.lock;;38
Item_1=Mail folder index;*.msf;;38
Item_2=Cache file;*.sqlite-wal;;38
Item_3=Editor swap file;*.swp;;38
Item_4=Temporary file;*.tmp;;38
Item_5=Backup copy;*~;;38
Item_6=Profile lock;parent.lock;;38

