#pragma once
// A FIFO that a libburn file drive ("stdio:" + Path()) burns into: a sequential disc that takes
// data only as fast as the test reads it. Until StartDraining nothing is read, so a burn stops
// part-way once the pipe and the kit's buffers are full; from then on the pipe is read empty until
// the writer closes it.
//
// A recorder writing into the pipe waits for that writer on its way out: declare a DrainOnExit
// after the recorder, so that a test that ends early still lets the burn end.

#include <string>
#include <thread>

namespace testsupport {

class PipeDrive {
public:
    explicit PipeDrive(std::string path);
    ~PipeDrive();
    PipeDrive(const PipeDrive&) = delete;
    PipeDrive& operator=(const PipeDrive&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Address() const { return "stdio:" + m_path; }
    void StartDraining();

    struct DrainOnExit {
        PipeDrive& pipe;
        ~DrainOnExit() { pipe.StartDraining(); }
    };

private:
    std::string m_path;
    int m_reader = -1;
    std::thread m_drain;
};

}  // namespace testsupport
