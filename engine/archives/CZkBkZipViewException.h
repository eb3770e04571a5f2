#pragma once
// What ends a job of the archive windows early: a failure with its message for the person, or a
// cancel (nothing shown). The job's frame (engine::RunZipJob) turns it into the job's result.
// The jobs of both windows throw it, the browser's in place of CZkBkZipBrowseException.

#include <stdexcept>
#include <string>

class CZkBkZipViewException : public std::runtime_error {
public:
    // `code` is the job's result code (engine::ZipJobCode; 0 stands for kJobError). An empty
    // text becomes "ZkDiskWrite Error <code>".
    CZkBkZipViewException(const std::string& text, bool show, int code);

    // The person or the window asked for a stop: "Archive reading cancelled by user", not shown.
    static CZkBkZipViewException Cancelled();

    std::string m_message;
    bool m_show;  // true: the job's frame shows the message; false: a cancel, or a failure already told
    int m_code;
};
