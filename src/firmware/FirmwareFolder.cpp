#include "firmware/FirmwareFolder.h"

FirmwareFolder::FirmwareFolder(WindowState& state, FolderChooser chooser, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_chooser(std::move(chooser))
{
}

// Not built yet.
void FirmwareFolder::selectHexDirectory() {}
void FirmwareFolder::loadHexFiles(const QString&) {}
