<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English texts are the keys themselves; this file only gives the counts their singular and plural. -->
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>WorkflowPanel</name>
    <message numerus="yes">
        <source>%n board(s) found</source>
        <translation>
            <numerusform>%n board found</numerusform>
            <numerusform>%n boards found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload to %n boards</source>
        <translation>
            <numerusform>Upload to %n board</numerusform>
            <numerusform>Upload to %n boards</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AlertPolicy</name>
    <message numerus="yes">
        <source>The upload failed on %n board(s):</source>
        <translation>
            <numerusform>The upload failed on %n board:</numerusform>
            <numerusform>The upload failed on %n boards:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BoardDetection</name>
    <message numerus="yes">
        <source>No USB serial boards detected by this listing; the list shows %n board(s) reported as plugged in</source>
        <translation>
            <numerusform>No USB serial boards detected by this listing; the list shows %n board reported as plugged in</numerusform>
            <numerusform>No USB serial boards detected by this listing; the list shows %n boards reported as plugged in</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>Up to %n time(s)</source>
        <translation>
            <numerusform>Up to %n time</numerusform>
            <numerusform>Up to %n times</numerusform>
        </translation>
    </message>
</context>
</TS>
