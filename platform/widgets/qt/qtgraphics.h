#pragma once
// Start-up of the Qt graphics: installs the backend of images and measuring, and takes the system
// colours from the application's palette. Call after the QApplication exists and after
// InitGraphicsUnit.

namespace qor {

void InitQtGraphics();

}  // namespace qor
