#pragma once
// The media windows on Qt: what the shell installs (engine::InstallDiscWindows) so that a backup
// run's BurnDisc, EraseDisc and ClearDrive show their windows. A run calls from its own thread: the
// window is built and shown on the window thread, and its result is handed back when it ends. A
// call made on the window thread itself shows the window modally and returns once it has ended.

#include "engine/discs/DiscWindows.h"

class QtDiscWindows : public engine::DiscWindows {
public:
    std::shared_ptr<engine::OpenDiscWindow> OpenBurn(const engine::BurnDiscRequest& request,
                                                     engine::DiscWindowEnded ended) override;
    std::shared_ptr<engine::OpenDiscWindow> OpenErase(const engine::EraseDiscRequest& request,
                                                      engine::DiscWindowEnded ended) override;
    std::shared_ptr<engine::OpenDiscWindow> OpenClear(const engine::ClearDriveRequest& request,
                                                      engine::DiscWindowEnded ended) override;
};
