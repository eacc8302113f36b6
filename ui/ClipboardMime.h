#pragma once
// The one converter between the engine's clipboard payloads and Qt's MIME
// data, for every copy, paste, drag and drop: each of the nine formats is the
// MIME type "application/x-skyvane-<NAME>" carrying the engine's bytes
// unchanged. User-interface thread (QMimeData and the clipboard are Qt GUI
// objects).

#include "model/instances/ClipboardFormats.h"

#include <QString>

#include <memory>

class QClipboard;
class QMimeData;
class QWidget;

QString MimeTypeOf(ClipboardFormat format);

// Every payload of the data under its MIME type.
std::unique_ptr<QMimeData> ToMimeData(const ClipboardData& data);
// The payloads of our formats that the MIME data offers (null: none).
ClipboardData FromMimeData(const QMimeData* mime);
// Drags the data from source as a copy (a drop may also move or link it);
// returns when it was dropped or given up.
void DragClipboardData(QWidget* source, const ClipboardData& data);

// True when the MIME data holds one of the formats that name objects of this
// process (satellites, observers, bodies and their instances, cities); the
// copied horizon mask and trackable instance are not among them.
bool HoldsProcessObjects(const QMimeData* mime);

// Empties the clipboard when it holds such data; true when it did.
bool ClearProcessObjectsFromClipboard(QClipboard* clipboard);
