/* The peer of the report-build benchmark: the same grouped report of the generating dataset's
   records (two group levels with their totals and a grand total), written with C stdio in the
   exact bytes the report generator writes, as text, HTML, Excel-flavoured HTML or flat ODS.
   Usage: report_stdio_peer text|html|xls|fods <records> <file>
   The fixed parts (page head, style sheets, document heads) are the generator's own bytes; the
   records, group heads and totals are made here from the records as the dataset makes them. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The data's texts in Windows-1251. */
static const char *const Goods1251[] = {
    "\321\362\356\353 \271",
    "\321\362\363\353 \271",
    "\330\352\340\364 \271",
    "\317\356\353\352\340 \271",
    "\312\360\345\361\353\356 \271",
    "\304\350\342\340\355 \271",
    "\322\363\354\341\340 \271",
    "\312\356\354\356\344 \271",
    "\307\345\360\352\340\353\356 \271",
    "\250\353\352\340 \271"};
/* Picked by i % 5 while the goods are picked by i % 10, so a given kind of goods always comes with
   the same note. */
static const char *const Notes1251[] = {
    "\342 \355\340\353\350\367\350\350",
    "\357\356\344 \347\340\352\340\347",
    "\361\355\377\362 \361 \357\360\356\344\340\346\350",
    "\363\366\345\355\270\355",
    "\355\356\342\350\355\352\340"};
/* The trailing space belongs to the text: the callers print the group number straight after it. */
static const char Region1251[] = "\320\345\343\350\356\355 ";
static const char City1251[] = "\303\356\360\356\344 ";
static const char Total1251[] = "\310\362\356\343\356:";

/* The data's texts in UTF-8. */
static const char *const GoodsUtf8[] = {
    "\320\241\321\202\320\276\320\273 \342\204\226",
    "\320\241\321\202\321\203\320\273 \342\204\226",
    "\320\250\320\272\320\260\321\204 \342\204\226",
    "\320\237\320\276\320\273\320\272\320\260 \342\204\226",
    "\320\232\321\200\320\265\321\201\320\273\320\276 \342\204\226",
    "\320\224\320\270\320\262\320\260\320\275 \342\204\226",
    "\320\242\321\203\320\274\320\261\320\260 \342\204\226",
    "\320\232\320\276\320\274\320\276\320\264 \342\204\226",
    "\320\227\320\265\321\200\320\272\320\260\320\273\320\276 \342\204\226",
    "\320\201\320\273\320\272\320\260 \342\204\226"};
/* Must keep the order of Notes1251, since MakeRecord uses the same index for either array. The
   Cyrillic letters take two bytes each here, so byte lengths differ from the Windows-1251 texts. */
static const char *const NotesUtf8[] = {
    "\320\262 \320\275\320\260\320\273\320\270\321\207\320\270\320\270",
    "\320\277\320\276\320\264 \320\267\320\260\320\272\320\260\320\267",
    "\321\201\320\275\321\217\321\202 \321\201 \320\277\321\200\320\276\320\264\320\260\320\266\320\270",
    "\321\203\321\206\320\265\320\275\321\221\320\275",
    "\320\275\320\276\320\262\320\270\320\275\320\272\320\260"};
/* In UTF-8 this prefix is 13 bytes long against 7 in Windows-1251. The buffers that receive it
   with a number are sized with room for the longer form. */
static const char RegionUtf8[] = "\320\240\320\265\320\263\320\270\320\276\320\275 ";
static const char CityUtf8[] = "\320\223\320\276\321\200\320\276\320\264 ";
static const char TotalUtf8[] = "\320\230\321\202\320\276\320\263\320\276:";

/* The fixed heads of each format, up to the first group head. */
static const char TextHead[] =
    "-----------------------------------------------------------------------------------------------------------------------------\r\n"
    "   REG       CITY            NAME              N           PRICE       QTY      CODE        DAY       RATE         NOTE      \r\n"
    "-----------------------------------------------------------------------------------------------------------------------------\n";

/* Ends with the row of column titles, so the first group head can follow directly. The classes
   defined here are the ones the row writers name: r0 centres the titles, r1 aligns left and r2
   right. Lines end partly in "\r\n" and partly in "\n"; that mixture is part of the bytes to be
   matched. */
static const char HtmlHead[] =
    "<HTML>\n"
    "<HEAD><TITLE>QOR-Dalvo 4.01.01</TITLE>\n"
    "<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n"
    "<style><!--.r0{text-align:center;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;}\r\n"
    ".r1{text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;}\r\n"
    ".r2{text-align:right;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;}\r\n"
    "table{mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";}\r\n"
    ".style0{mso-number-format:General;text-align:general;vertical-align:top;white-space:nowrap;mso-rotate:0;mso-background-source:auto;mso-pattern:auto;color:windowtext;font-size:10pt;font-weight:400;font-style:normal;text-decoration:none;font-family:\"Times\";mso-generic-font-family:auto;mso-font-charset:204;border:none;mso-protection:locked visible;mso-style-name:\316\341\373\367\355\373\351;mso-style-id:0;}\r\n"
    "--></style>\n"
    "</HEAD>\n"
    "<BODY LeftMargin=0 TopMargin=0>\n"
    "<table style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black>\n"
    "<tr><td class=r0>REG<td class=r0>CITY<td class=r0>NAME<td class=r0>N<td class=r0>PRICE<td class=r0>QTY<td class=r0>CODE<td class=r0>DAY<td class=r0>RATE<td class=r0>NOTE</tr>\n";

/* Differs from the HTML head in that the classes also carry number formats. r1 and r5 mark cells
   as text, so that Excel leaves a date such as 01.01.2023 as written; r2 shows whole numbers, r3
   the general format, and r4, used by the group heads, has no number format. The ten col elements
   match the ten columns of the title row. */
static const char XlsHead[] =
    "<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
    "<HEAD><TITLE>QOR-Dalvo 4.01.01</TITLE>\n"
    "<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n"
    "<style><!--.r0{text-align:center;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;mso-number-format:\"\\@\";white-space:normal;}\r\n"
    ".r1{text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;mso-number-format:\"\\@\";white-space:nowrap;}\r\n"
    ".r2{text-align:right;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;mso-number-format:\"0\";white-space:nowrap;}\r\n"
    ".r3{text-align:right;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;mso-number-format:\"General\";white-space:nowrap;}\r\n"
    ".r4{text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;}\r\n"
    ".r5{text-align:left;vertical-align:Top;border-left:none;border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;font-family:Times;font-size:10pt;color:windowtext;background:window;mso-number-format:\"\\@\";white-space:normal;}\r\n"
    "table{mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";}\r\n"
    ".style0{mso-number-format:General;text-align:general;vertical-align:top;white-space:nowrap;mso-rotate:0;mso-background-source:auto;mso-pattern:auto;color:windowtext;font-size:10pt;font-weight:400;font-style:normal;text-decoration:none;font-family:\"Times\";mso-generic-font-family:auto;mso-font-charset:204;border:none;mso-protection:locked visible;mso-style-name:\316\341\373\367\355\373\351;mso-style-id:0;}\r\n"
    "--></style>\n"
    "<!--[if gte mso 9]><xml>\n"
    "<x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>\313\350\361\362</x:Name>\n"
    "<x:WorksheetOptions><x:Print><x:ValidPrinterInfo/></x:Print><x:NoSummaryRowsBelowDetail/><x:NoSummaryColumnsRightDetail/><x:Panes><x:Pane><x:Number>3</x:Number><x:ActiveRow>0</x:ActiveRow><x:ActiveCol>0</x:ActiveCol></x:Pane></x:Panes><x:ProtectContents>False</x:ProtectContents><x:ProtectObjects>False</x:ProtectObjects><x:ProtectScenarios>False</x:ProtectScenarios></x:WorksheetOptions>\n"
    "</x:ExcelWorksheet></x:ExcelWorksheets><x:HideWorkbookTabs/><x:ProtectStructure>False</x:ProtectStructure><x:ProtectWindows>False</x:ProtectWindows></x:ExcelWorkbook>\n"
    "</xml><![endif]-->\n"
    "</HEAD>\n"
    "<BODY LeftMargin=0 TopMargin=0>\n"
    "<table style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black>\n"
    "<col style='mso-width-source:userset;mso-width-alt:2193.8283;'><col style='mso-width-source:userset;mso-width-alt:2437.587;'><col style='mso-width-source:userset;mso-width-alt:4875.174;'><col style='mso-width-source:userset;mso-width-alt:2925.1044;'><col style='mso-width-source:userset;mso-width-alt:3168.8631;'><col style='mso-width-source:userset;mso-width-alt:1706.3109000000002;'><col style='mso-width-source:userset;mso-width-alt:2681.3457000000003;'><col style='mso-width-source:userset;mso-width-alt:2437.587;'><col style='mso-width-source:userset;mso-width-alt:1950.0696;'><col style='mso-width-source:userset;mso-width-alt:3900.1392;'>\n"
    "<tr><td class=r0>REG<td class=r0>CITY<td class=r0>NAME<td class=r0>N<td class=r0>PRICE<td class=r0>QTY<td class=r0>CODE<td class=r0>DAY<td class=r0>RATE<td class=r0>NOTE</tr>\n";

/* This head declares UTF-8, so everything written after it must come from the Utf8 arrays. The row
   writers rely on the cell styles named here: r5 for group heads, r1, r2 and r4 for totals, and
   r6, r2 and r7 for records, where r7 carries the date format cf1. Renaming a style means changing
   the writers too. */
static const char FodsHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\" xmlns:math=\"http://www.w3.org/1998/Math/MathML\" xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\" xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" xmlns:ooo=\"http://openoffice.org/2004/office\" xmlns:ooow=\"http://openoffice.org/2004/writer\" xmlns:oooc=\"http://openoffice.org/2004/calc\" xmlns:dom=\"http://www.w3.org/2001/xml-events\" xmlns:xforms=\"http://www.w3.org/2002/xforms\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:rpt=\"http://openoffice.org/2005/report\" xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\" xmlns:tableooo=\"http://openoffice.org/2009/table\" xmlns:drawooo=\"http://openoffice.org/2010/draw\" xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" xmlns:formx=\"urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0\" xmlns:css3t=\"http://www.w3.org/TR/css3-text/\" office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\r\n"
    "<office:settings><config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry><config:config-item-map-named config:name=\"Tables\">\r\n"
    "<config:config-item-map-entry config:name=\"Sheet 1\">\r\n"
    "<config:config-item config:name=\"ShowGrid\" config:type=\"boolean\">true</config:config-item>\r\n"
    "</config:config-item-map-entry>\r\n"
    "</config:config-item-map-named>\r\n"
    "<config:config-item config:name=\"HasSheetTabs\" config:type=\"boolean\">false</config:config-item>\r\n"
    "<config:config-item config:name=\"HasColumnRowHeaders\" config:type=\"boolean\">true</config:config-item>\r\n"
    "<config:config-item config:name=\"ShowPageBreakPreview\" config:type=\"boolean\">false</config:config-item>\r\n"
    "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings>\r\n"
    "<office:font-face-decls>\r\n"
    "<style:font-face style:name=\"Liberation Sans\" svg:font-family=\"Liberation Sans\"/>\r\n"
    "</office:font-face-decls>\r\n"
    "<office:automatic-styles><style:style style:name=\"rco0\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"15.88mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"17.64mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco2\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"35.28mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco3\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"21.17mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco4\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"22.93mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco5\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"12.35mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco6\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"19.4mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco7\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"17.64mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco8\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"14.11mm\"/></style:style>\r\n"
    "<style:style style:name=\"rco9\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"28.22mm\"/></style:style>\r\n"
    "<style:style style:name=\"rowPageBreak\" style:family=\"table-row\"><style:table-row-properties fo:break-before=\"page\" style:use-optimal-row-height=\"true\"/></style:style>\r\n"
    "<style:style style:name=\"RD\" style:family=\"table-row\"><style:table-row-properties style:use-optimal-row-height=\"true\"/></style:style>\r\n"
    "<style:style style:name=\"r0\" style:family=\"table-cell\" style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"wrap\"/><style:paragraph-properties fo:text-align=\"center\"/></style:style>\r\n"
    "<style:style style:name=\"r1\" style:family=\"table-cell\" style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"no-wrap\"/><style:paragraph-properties fo:text-align=\"left\"/></style:style>\r\n"
    "<style:style style:name=\"r2\" style:family=\"table-cell\" style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"no-wrap\"/><style:paragraph-properties fo:text-align=\"end\"/></style:style>\r\n"
    "<style:style style:name=\"r3\" style:family=\"table-cell\" style:parent-style-name=\"Default\" style:data-style-name=\"cf1\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"wrap\"/><style:paragraph-properties fo:text-align=\"center\"/></style:style>\r\n"
    "<style:style style:name=\"r4\" style:family=\"table-cell\" style:parent-style-name=\"Default\" style:data-style-name=\"cf1\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"no-wrap\"/><style:paragraph-properties fo:text-align=\"left\"/></style:style>\r\n"
    "<style:style style:name=\"r5\" style:family=\"table-cell\" style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\"/><style:paragraph-properties fo:text-align=\"left\"/></style:style>\r\n"
    "<style:style style:name=\"r6\" style:family=\"table-cell\" style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"wrap\"/><style:paragraph-properties fo:text-align=\"left\"/></style:style>\r\n"
    "<style:style style:name=\"r7\" style:family=\"table-cell\" style:parent-style-name=\"Default\" style:data-style-name=\"cf1\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/><style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" style:vertical-align=\"top\" fo:wrap-option=\"wrap\"/><style:paragraph-properties fo:text-align=\"left\"/></style:style>\r\n"
    "<number:number-style style:name=\"cf0P\"><number:number number:min-integer-digits=\"1\" number:decimal-places=\"0\" loext:min-decimal-places=\"0\" number:grouping=\"true\"/></number:number-style>\r\n"
    "<number:number-style style:name=\"cf0N\"><style:text-properties fo:color=\"#FF0000\"/><number:text>-</number:text><number:number number:min-integer-digits=\"1\" number:decimal-places=\"0\" loext:min-decimal-places=\"0\" number:grouping=\"true\"/></number:number-style>\r\n"
    "<number:number-style style:name=\"cf0Z\"><number:number number:min-integer-digits=\"1\"/></number:number-style>\r\n"
    "<number:text-style style:name=\"cf0\"><number:text-content/>\r\n"
    "<style:map style:condition=\"value()&gt;0\" style:apply-style-name=\"cf0P\"/>\r\n"
    "<style:map style:condition=\"value()&lt;0\" style:apply-style-name=\"cf0N\"/>\r\n"
    "<style:map style:condition=\"value()=0\" style:apply-style-name=\"cf0Z\"/></number:text-style>\r\n"
    "<number:date-style style:name=\"cf1\"><number:day number:style=\"long\" /><number:text>.</number:text><number:month number:style=\"long\" /><number:text>.</number:text><number:year number:style=\"long\" /></number:date-style>\r\n"
    "\r\n"
    "</office:automatic-styles>\r\n"
    "<office:master-styles>\r\n"
    "<style:master-page style:name=\"mp1\" style:page-layout-name=\"pm1\"><style:header></style:header><style:footer></style:footer></style:master-page>\r\n"
    "</office:master-styles>\r\n"
    "<office:body><office:spreadsheet>\r\n"
    "<table:calculation-settings table:automatic-find-labels=\"false\" /><table:table table:name=\"Sheet 1\" table:style-name=\"ta1\"><table:table-column table:style-name=\"rco0\"/><table:table-column table:style-name=\"rco1\"/><table:table-column table:style-name=\"rco2\"/><table:table-column table:style-name=\"rco3\"/><table:table-column table:style-name=\"rco4\"/><table:table-column table:style-name=\"rco5\"/><table:table-column table:style-name=\"rco6\"/><table:table-column table:style-name=\"rco7\"/><table:table-column table:style-name=\"rco8\"/><table:table-column table:style-name=\"rco9\"/>\n"
    "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r0\"><text:p>REG</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>CITY</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>NAME</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>N</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>PRICE</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>QTY</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>CODE</text:p></table:table-cell><table:table-cell table:style-name=\"r3\"><text:p>DAY</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>RATE</text:p></table:table-cell><table:table-cell table:style-name=\"r0\"><text:p>NOTE</text:p></table:table-cell></table:table-row>\n";

/* Has no line end of its own, because WriteTotals ends the line above the totals with "\r\n" and
   the one below them with "\n". */
static const char Rule[] =
    "-----------------------------------------------------------------------------------------------------------------------------";

/* The report's source records, made as the generating dataset makes them. */
struct TRecord {
  /* City numbers run on through the whole report and do not start again in each region. */
  long Reg, City; /* group numbers, 1-based */
  /* Points into the static arrays, as Note does, so a record owns nothing and can be copied by
     plain assignment. */
  const char *Good;
  long GoodNo, N, Qty, Code;
  double Price, Rate;
  int Day; /* days since 30.12.1899 */
  const char *Note;
};

/* Fills the record from i and the record count alone, so the same arguments give the same data in
   every format; utf8 changes only the encoding of the two texts. i runs from 0 to records - 1, and
   records must not be zero because it is a divisor. */
static void MakeRecord(struct TRecord *r, long long i, long long records, int utf8) {
  /* Multiplying before dividing spreads 50 regions evenly over the records and keeps each region's
     records together. With 1,000,000 records, i = 19,999 still gives region 1 and i = 20,000 gives
     region 2. */
  r->Reg = (long)(i * 50 / records) + 1;
  /* The same scaling with 100 times as many groups, so a region can change only where a city
     changes too. With 1,000,000 records a city has 200 of them: i = 199 gives city 1 and i = 200
     city 2. Below 5000 records, city numbers are skipped: with 10 records, i = 1 gives city 501. */
  r->City = (long)(i * 5000 / records) + 1;
  r->Good = (utf8 ? GoodsUtf8 : Goods1251)[i % 10];
  r->GoodNo = (long)(i % 997) + 1;
  r->N = (long)i + 1;
  /* Runs from 1.00 to 1000.99 in steps of a hundredth and then starts again; i = 12345 gives
     124.45. */
  r->Price = (double)(i % 100000) / 100.0 + 1.0;
  r->Qty = (long)(i % 12) + 1;
  /* The product is computed in long long before it is reduced, and the result always has five
     digits, from 10000 to 99999. For i = 12, 95028 leaves 5028, which gives 15028. */
  r->Code = (long)((i * 7919) % 90000) + 10000;
  /* Covers the 365 days from 01.01.2023 to 31.12.2023. */
  r->Day = 44927 + (int)(i % 365);
  /* Goes from 0 to 19.9 in tenths, so a tenth of the records have a whole number here, which
     FloatText writes without a comma. */
  r->Rate = (double)(i % 200) / 10.0;
  r->Note = (utf8 ? NotesUtf8 : Notes1251)[i % 5];
}

/* day, month, year of a day counted from 30.12.1899 */
static void DayMonthYear(int serial, int *d, int *m, int *y) {
  /* days from 1.3.0000, then the civil calendar's rule */
  long z = serial + 693899L;
  /* An era is the 400-year cycle of 146097 days, and doe is the day within it. The plain division
     is right only while z is not negative. 738826 gives era 5 and doe 8341. */
  long era = z / 146097, doe = z - era * 146097;
  /* Takes out the leap days passed so far, so that dividing by 365 gives the year within the era,
     0 to 399. For doe 8341 it is (8341 - 5) / 365 = 22. */
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  /* doy is the day within the year that starts in March, and mp the month with March as 0. In the
     example doy is 306 and mp is 10, which becomes day 1, month 1. January and February belong to
     the next calendar year, so the year is 22 + 2000 + 1 = 2023. */
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  *d = (int)(doy - (153 * mp + 2) / 5 + 1);
  *m = (int)(mp < 10 ? mp + 3 : mp - 9);
  *y = (int)(yoe + era * 400 + (*m <= 2));
}

/* The general form with 15 significant digits and a decimal comma. */
static void FloatText(char *buf, size_t size, double v) {
  /* Fifteen digits hide the rounding noise of binary sums: 0.1 + 0.2 comes out as "0,3". Trailing
     zeros are dropped, so 1.0 becomes "1" and there is then no point to replace. The program never
     calls setlocale, so the separator printed here is a point. */
  snprintf(buf, size, "%.15g", v);
  char *dot = strchr(buf, '.');
  if (dot) *dot = ',';
}

/* The shortest digits that read back as v, written without an exponent (XML values; the
   report's values stay far below the 15 places where an exponent would start). */
static void ShortestText(char *buf, size_t size, double v) {
  char sci[40];
  int p = 1;
  /* Tries 1 to 16 significant digits and stops at the first text that reads back as the same
     double. If none does, p leaves the loop as 17, which is enough for every IEEE double. */
  for (; p < 17; ++p) {
    snprintf(sci, sizeof sci, "%.*e", p - 1, v);
    if (strtod(sci, NULL) == v) break;
  }
  /* Needed for the case p = 17, where sci still holds the 16-digit attempt. After a break it only
     writes the same text again. */
  snprintf(sci, sizeof sci, "%.*e", p - 1, v);
  /* The exponent is read from the printed text, so it already takes into account any rounding up
     to the next power of ten. */
  const int exp10 = atoi(strchr(sci, 'e') + 1);
  /* Of the p digits, exp10 + 1 stand before the point and the rest after it. 124.45 needs p = 5
     and prints as 1.2445e+02, which leaves 5 - 1 - 2 = 2 decimals. For 1000, p is 1 and the count
     would be -3, so it is held at 0 and the text is "1000". */
  snprintf(buf, size, "%.*f", p - 1 - exp10 > 0 ? p - 1 - exp10 : 0, v);
}

/* Indexes of the summed columns. The add array in main and the loop over values in WriteTotals
   rely on this order; cSums is the number of columns. */
enum { cN, cPrice, cQty, cCode, cRate, cSums };
/* Levels from the outermost to the innermost, used as the first index of Sums; cLevels is their
   number. */
enum { lGrand, lReg, lCity, cLevels };

/* The state shared by the row writers: where to write, in which format, and the sums still running
   for each group level. */
struct TWriter {
  /* Opened and closed by main; the writers only print to it. */
  FILE *F;
  int Format;
  /* main adds every record to all the levels, and WriteTotals clears the row of the level it has
     just written. */
  double Sums[cLevels][cSums];
};

/* The values index the names, heads and ends arrays in main, so a new format has to take the same
   position in all of them. */
enum { fText, fHTML, fHExcel, fFlatODS };

/* Writes the one-cell row that opens a region or a city. Any level other than lReg is treated as a
   city, so it must not be called for the grand total. */
static void WriteGroupHead(struct TWriter *w, int level, long number) {
  /* Flat ODS is the only format written in UTF-8; the other three take the Windows-1251 texts. */
  const int utf8 = w->Format == fFlatODS;
  char text[64];
  /* The number is padded with zeros to at least two digits for a region and four for a city, as in
     the cells of the records. */
  if (level == lReg) snprintf(text, sizeof text, "REG: %s%02ld", utf8 ? RegionUtf8 : Region1251, number);
  else snprintf(text, sizeof text, "CITY: %s%04ld", utf8 ? CityUtf8 : City1251, number);
  switch (w->Format) {
    case fText: fprintf(w->F, "%s\n", text); break;
    case fHTML: fprintf(w->F, "<tr><td class=r1 ColSpan=10>%s</tr>\n", text); break;
    case fHExcel:
      fprintf(w->F, "<tr><td class=r4 ColSpan=10 style=\"mso-ignore:colspan;white-space:nowrap\" >%s</tr>\n", text);
      break;
    case fFlatODS:
      /* A cell spanning ten columns has to be followed by the nine covered cells it hides, so the
         two counts must change together. */
      fprintf(w->F,
              "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r5\" "
              "table:number-columns-spanned=\"10\"><text:p>%s</text:p></table:table-cell><table:covered-table-cell "
              "table:number-columns-repeated=\"9\"/></table:table-row>\n",
              text);
      break;
  }
}

/* values: what flat ODS writes as the cells' values (the totals, but see main) */
static void WriteTotals(struct TWriter *w, int level, const double *values) {
  /* main passes this same row as values, so the row may be cleared only after everything has been
     printed. */
  const double *s = w->Sums[level];
  char price[40], rate[40];
  FloatText(price, sizeof price, s[cPrice]);
  FloatText(rate, sizeof rate, s[cRate]);
  switch (w->Format) {
    case fText:
      /* The label's 41 characters span the first three columns with their two gaps: 9 + 1 + 10 + 1
         + 20. The remaining widths repeat those of the record line, so each total stands under its
         column. The empty strings fill the DAY and NOTE columns. */
      fprintf(w->F, "%s\r\n%-41s %12.0f %13s %7.0f %11.0f %10s %8s %16s\r\n%s\n", Rule, Total1251, s[cN], price,
              s[cQty], s[cCode], "", rate, "", Rule);
      break;
    case fHTML:
      fprintf(w->F,
              "<tr><td class=r1 ColSpan=3>%s<td class=r2>%.0f<td class=r2>%s<td class=r2>%.0f<td class=r2>%.0f"
              "<td class=r1><BR><td class=r2>%s<td class=r1><BR></tr>\n",
              Total1251, s[cN], price, s[cQty], s[cCode], rate);
      break;
    case fHExcel:
      fprintf(w->F,
              "<tr><td class=r1 ColSpan=3 style=\"mso-ignore:colspan;white-space:nowrap\" >%s<td class=r2>%.0f"
              "<td class=r3>%s<td class=r2>%.0f<td class=r2>%.0f<td class=r1><td class=r3>%s<td class=r1></tr>\n",
              Total1251, s[cN], price, s[cQty], s[cCode], rate);
      break;
    case fFlatODS: {
      char v[5][40];
      /* Prepares the exact value of each sum, with a decimal point, for the office:value
         attributes; the visible text uses price and rate with the comma. The five rows of v follow
         the order of the column indexes. */
      for (int i = 0; i < 5; ++i) ShortestText(v[i], sizeof v[i], values[i]);
      /* Each sum is passed twice, first as the stored value and then as the text shown, so the
         arguments must stay in pairs. The label spans three columns and is therefore followed by
         two covered cells. */
      fprintf(w->F,
              "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r1\" "
              "table:number-columns-spanned=\"3\"><text:p>%s</text:p></table:table-cell><table:covered-table-cell "
              "table:number-columns-repeated=\"2\"/>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%.0f"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%s"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%.0f"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%.0f"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r4\"></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%s"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r1\"></table:table-cell></table:table-row>\n",
              TotalUtf8, v[cN], s[cN], v[cPrice], price, v[cQty], s[cQty], v[cCode], s[cCode], v[cRate], rate);
      break;
    }
  }
  /* Only this level starts again. The outer levels keep their sums, which go on over the following
     groups. */
  for (int i = 0; i < cSums; ++i) w->Sums[level][i] = 0;
}

/* Writes one detail row. The texts that the formats share are prepared first, and each case then
   only arranges them into its ten cells. */
static void WriteRecord(struct TWriter *w, const struct TRecord *r) {
  char price[40], rate[40], day[16], region[32], city[32];
  int d, m, y;
  FloatText(price, sizeof price, r->Price);
  FloatText(rate, sizeof rate, r->Rate);
  DayMonthYear(r->Day, &d, &m, &y);
  /* Day, month and year are also kept as numbers, because flat ODS needs them in another order. */
  snprintf(day, sizeof day, "%02d.%02d.%04d", d, m, y);
  const int utf8 = w->Format == fFlatODS;
  snprintf(region, sizeof region, "%s%02ld", utf8 ? RegionUtf8 : Region1251, r->Reg);
  snprintf(city, sizeof city, "%s%04ld", utf8 ? CityUtf8 : City1251, r->City);
  switch (w->Format) {
    case fText: {
      char name[64];
      /* The name and its number are joined first, because the column width has to apply to both
         together. */
      snprintf(name, sizeof name, "%s%ld", r->Good, r->GoodNo);
      /* The precisions cut and the widths pad, so text columns cannot push the later ones aside.
         In Windows-1251 a region such as number 01 fills its 9 bytes exactly and city 0001 its 10.
         The widths count bytes, which works because this format uses one byte per letter. */
      fprintf(w->F, "%-9.9s %-10.10s %-20.20s %12ld %13s %7ld %11ld %-10s %8s %-16.16s\n", region, city, name, r->N,
              price, r->Qty, r->Code, day, rate, r->Note);
      break;
    }
    case fHTML:
    case fHExcel: {
      /* the same cells, in other classes */
      static const char html[] = "<tr><td class=r1>%s<td class=r1>%s<td class=r1>%s%ld<td class=r2>%ld<td class=r2>%s"
                                 "<td class=r2>%ld<td class=r2>%ld<td class=r1>%s<td class=r2>%s<td class=r1>%s</tr>\n";
      /* Must keep the same conversions in the same order as html, because one fprintf call with
         one argument list serves both. */
      static const char xls[] = "<tr><td class=r5>%s<td class=r5>%s<td class=r5>%s%ld<td class=r2>%ld<td class=r3>%s"
                                "<td class=r2>%ld<td class=r2>%ld<td class=r5>%s<td class=r3>%s<td class=r5>%s</tr>\n";
      fprintf(w->F, w->Format == fHTML ? html : xls, region, city, r->Good, r->GoodNo, r->N, price, r->Qty, r->Code, day,
              rate, r->Note);
      break;
    }
    case fFlatODS: {
      char pv[40], rv[40];
      /* The stored value is written with its shortest exact digits and a point, while the visible
         text has a comma: 124.45 beside 124,45. */
      ShortestText(pv, sizeof pv, r->Price);
      ShortestText(rv, sizeof rv, r->Rate);
      /* N, Qty and Code go in twice, as value and as text. The date is stored as year-month-day,
         such as 2023-01-01, and shown as 01.01.2023, so y, m and d are passed in that order before
         day. */
      fprintf(w->F,
              "<table:table-row table:style-name=\"RD\">"
              "<table:table-cell table:style-name=\"r6\"><text:p>%s</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r6\"><text:p>%s</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r6\"><text:p>%s%ld</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%ld\"><text:p>%ld"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%s"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%ld\"><text:p>%ld"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%ld\"><text:p>%ld"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r7\" office:value-type=\"date\" office:date-value=\"%04d-%02d-%02d\">"
              "<text:p>%s</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r2\" office:value-type=\"float\" office:value=\"%s\"><text:p>%s"
              "</text:p></table:table-cell>"
              "<table:table-cell table:style-name=\"r6\"><text:p>%s</text:p></table:table-cell></table:table-row>\n",
              region, city, r->Good, r->GoodNo, r->N, r->N, pv, price, r->Qty, r->Qty, r->Code, r->Code, y, m, d, day,
              rv, rate, r->Note);
      break;
    }
  }
}

/* Exits with 2 for wrong arguments, 1 when opening or closing the file fails, and 0 otherwise. */
int main(int argc, char **argv) {
  static const char *const names[] = {"text", "html", "xls", "fods"};
  int format = -1;
  /* The argument count is part of the loop condition, so argv[1] is not touched when arguments are
     missing. An unknown name leaves format at -1. */
  for (int i = 0; argc == 4 && i < 4; ++i)
    if (strcmp(argv[1], names[i]) == 0) format = i;
  /* atoll gives 0 for text that is not a number, which the next check turns into the usage
     message. */
  const long long records = argc == 4 ? atoll(argv[2]) : 0;
  if (format < 0 || records <= 0) {
    fprintf(stderr, "usage: %s text|html|xls|fods <records> <file>\n", argv[0]);
    return 2;
  }
  struct TWriter w;
  /* Clears the sums of all levels before the first record is added. */
  memset(&w, 0, sizeof w);
  w.Format = format;
  /* Binary mode matters because the output mixes "\r\n" and "\n", and neither may be translated. */
  w.F = fopen(argv[3], "wb");
  if (!w.F) {
    perror(argv[3]);
    return 1;
  }
  /* Static, so that the buffer outlives every use by the stream. It has to be handed over before
     the first output. */
  static char buffer[1 << 16];
  setvbuf(w.F, buffer, _IOFBF, sizeof buffer);
  static const char *const heads[] = {TextHead, HtmlHead, XlsHead, FodsHead};
  fputs(heads[format], w.F);
  /* prev gets its first value at the end of the first pass, so each test that reads it checks i ==
     0 first. */
  struct TRecord r, prev;
  for (long long i = 0; i < records; ++i) {
    MakeRecord(&r, i, records, format == fFlatODS);
    /* A new group starts at the first record or where either number changes. With 1,000,000
       records, i = 20,000 closes city 100 and region 1, then opens region 2 and city 101. */
    if (i == 0 || r.Reg != prev.Reg || r.City != prev.City) {
      if (i > 0) {
        /* Totals close from the inside out, the city before its region. This has to happen before
           the new record is added, or it would count in the old groups. */
        WriteTotals(&w, lCity, w.Sums[lCity]);
        if (r.Reg != prev.Reg) WriteTotals(&w, lReg, w.Sums[lReg]);
      }
      /* Heads open the other way round, the region before its first city. */
      if (i == 0 || r.Reg != prev.Reg) WriteGroupHead(&w, lReg, r.Reg);
      WriteGroupHead(&w, lCity, r.City);
    }
    WriteRecord(&w, &r);
    /* The order must be that of the column indexes cN to cRate. Whole numbers are summed as
       doubles too, so one array holds all the columns. */
    const double add[cSums] = {(double)r.N, r.Price, (double)r.Qty, (double)r.Code, r.Rate};
    /* Each record goes straight into all three levels, so no total is built from the rounded
       totals of another level. The order of the additions affects the last digits, which
       ShortestText makes visible. */
    for (int l = 0; l < cLevels; ++l)
      for (int c = 0; c < cSums; ++c) w.Sums[l][c] += add[c];
    /* A plain copy is enough, because the texts in the record are static. */
    prev = r;
  }
  /* The last city and region have no following record to close them, so they are closed here,
     before the grand total. At least one record has been written, since a count of zero was
     refused above. */
  WriteTotals(&w, lCity, w.Sums[lCity]);
  WriteTotals(&w, lReg, w.Sums[lReg]);
  WriteTotals(&w, lGrand, w.Sums[lGrand]);
  /* Indexed by format. Text needs no ending, while the others close the elements that their heads
     left open. */
  static const char *const ends[] = {"", "</table>\n</BODY></HTML>\n", "</table>\n</BODY></HTML>\n",
                                     "</table:table>\n</office:spreadsheet></office:body></office:document>\n"};
  fputs(ends[format], w.F);
  /* Closing writes out what is still in the buffer, so a full disk may show up only here. */
  if (fclose(w.F) != 0) {
    perror(argv[3]);
    return 1;
  }
  return 0;
}
