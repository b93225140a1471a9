// Snapshots of the text widget's text (MUIM_TextEditor_ExportSnapshot).
// Internal to the platform layer.
#ifndef PLATFORM_MUI_TEXTEDITOR_SNAPSHOT_H
#define PLATFORM_MUI_TEXTEDITOR_SNAPSHOT_H

#include "texteditor_codec.h"

// A snapshot of `raw` (widget form) to be exported with `codec_p`'s
// encoding and line ends; null when memory is short.
APTR MakeTextEditorSnapshot(const QString &raw, const TextCodec *codec_p);

#endif
