#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Streams as tools write them, in the pieces they write them in, with what the console shows for the
// tool runner's stream (time stamps masked as "[T] "). Fed to the console directly and through a real
// run of a stand-in tool, which pauses between the pieces.
struct ConsoleStreamCase
{
    const char* name;
    QStringList chunks;
    QString transcript;
};

inline QList<ConsoleStreamCase> consoleStreamCases()
{
    return {
        {"a line feed after a pending return, redrawn progress",
         {"first line\r", "\nnext line\n", "progress 10%\r", "progress 99%\r", "\n", "after\n"},
         "[T] first line\n[T] next line\n[T] progress 99%\n[T] after\n"},
        {"a line in three pieces",
         {"avrdude: writing fl", "ash (1024 by", "tes)\n"},
         "[T] avrdude: writing flash (1024 bytes)\n"},
        {"CRLF split across pieces", {"abc\r", "\ndef\r\n"}, "[T] abc\n[T] def\n"},
        {"a lone return at the end of the stream", {"done 100%\r"}, "[T] done 100%\n"},
        {"a progress bar a few marks at a time",
         {"\nWriting | ", "#####", "#####", " | 100% 0.51s\n\n"},
         "\n[T] Writing | ########## | 100% 0.51s\n\n"},
        {"redraws at the starts of pieces",
         {"\rDownloading 10%", "\rDownloading 50%", "\rDownloading 100%\n", "done\n"},
         "[T] Downloading 100%\n[T] done\n"},
        {"short pieces and empty lines", {"OK", "\n\n", "next line\n"}, "OK\n\n[T] next line\n"},
    };
}
