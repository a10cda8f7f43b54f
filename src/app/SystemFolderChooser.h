#pragma once

#include "firmware/FirmwareFolder.h"

class QWidget;

// The platform's folder dialog, modal over `parent`.
FirmwareFolder::FolderChooser systemFolderChooser(QWidget* parent);
