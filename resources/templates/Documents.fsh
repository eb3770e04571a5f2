[Main]
Description=Documents
BkPath=<MYDOCS>
bRecursive=1
iIncludeMethod=0

[IncFileTypesList]
Size=15
Item_0=Comma-separated values;*.csv;;38
Item_1=Word document;*.doc;;38
Item_2=Word document;*.docx;;38
Item_3=EPUB book;*.epub;;38
Item_4=Markdown document;*.md;;38
Item_5=OpenDocument presentation;*.odp;;38
Item_6=OpenDocument spreadsheet;*.ods;;38
Item_7=OpenDocument text;*.odt;;38
Item_8=PDF document;*.pdf;;38
Item_9=PowerPoint presentation;*.ppt;;38
Item_10=PowerPoint presentation;*.pptx;;38
Item_11=Rich text document;*.rtf;;38
Item_12=Plain text;*.txt;;38
Item_13=Excel spreadsheet;*.xls;;38
Item_14=Excel spreadsheet;*.xlsx;;38

[ExcFileTypesList]
Size=4
Item_0=Lock file;*.lock;;38
Item_1=Editor swap file;*.swp;;38
Item_2=Temporary file;*.tmp;;38
Item_3=Backup copy;*~;;38

