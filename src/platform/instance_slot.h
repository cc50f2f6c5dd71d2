// Which of the user's runs of a program this one is, among those running at
// the same time: the lowest number that no other run holds, held until the
// slot goes (or the process ends, however it ends). A second run thereby
// knows to open its windows beside the first's. One implementation per
// platform (posix/, windows/).
#pragma once

#include <string>

namespace norvane {

class TInstanceSlot {
public:
    // Takes the lowest free of `count` slots named after `program`; slot 0
    // when every slot is taken or the system offers no private place for them.
    TInstanceSlot(const std::string& program, int count);
    ~TInstanceSlot();
    TInstanceSlot(const TInstanceSlot&) = delete;
    TInstanceSlot& operator=(const TInstanceSlot&) = delete;

    int Number() const { return FNumber; }

private:
    int FNumber = 0;
#ifdef _WIN32
    void* FHandle = nullptr;
#else
    int FHandle = -1;
#endif
};

}  // namespace norvane
