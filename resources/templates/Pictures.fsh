[Main]
Description=Pictures
BkPath=<USERDIR>Pictures
bRecursive=1
iIncludeMethod=0

[IncFileTypesList]
Size=15
Item_0=Bitmap image;*.bmp;;38
Item_1=Canon raw image;*.cr2;;38
Item_2=Digital negative;*.dng;;38
Item_3=GIF image;*.gif;;38
Item_4=HEIF image;*.heic;;38
Item_5=JPEG image;*.jpeg;;38
Item_6=JPEG image;*.jpg;;38
Item_7=Krita image;*.kra;;38
Item_8=Nikon raw image;*.nef;;38
Item_9=PNG image;*.png;;38
Item_10=SVG image;*.svg;;38
Item_11=TIFF image;*.tif;;38
Item_12=TIFF image;*.tiff;;38
Item_13=WebP image;*.webp;;38
Item_14=GIMP image;*.xcf;;38

[ExcFileTypesList]
Size=4
Item_0=Lock file;*.lock;;38
Item_1=Editor swap file;*.swp;;38
Item_2=Temporary file;*.tmp;;38
Item_3=Backup copy;*~;;38

