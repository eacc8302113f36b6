#include "ui/AppText.h"

#include "model/core/StringTable.h"

QString Text(int id)
{
    return QString::fromUtf8(LoadStringText(id));
}
