#pragma once

// How an upload ended: the one word for it in the job, its record line, the window and the command line.
enum class UploadOutcome
{
    Done,
    Failed,
    Cancelled,
    TimedOut,
};
