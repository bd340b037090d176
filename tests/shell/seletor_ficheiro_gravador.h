#pragma once
// The file-chooser double under the name the shell tests know it by.

#include "support/recording_file_chooser.h"

using SeletorFicheiroGravador = RecordingFileChooser;
