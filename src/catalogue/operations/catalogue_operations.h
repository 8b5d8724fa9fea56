// The catalogue operations on one connection, gathered: numbering, new records,
// PLU number checks, deletions, copy and paste of PLU properties, bindings,
// devices, labeller marks, label formats, bitmaps, keyboard layouts, the busy
// mark and look-ups. The data module holds one for the GUI thread; a job thread
// builds its own on its own connection. Neither copyable nor movable: the parts
// refer to the context held here.
//
// Threads: belongs to the thread of the connection it is built on.
#pragma once

#include "catalogue/operations/bindings.h"
#include "catalogue/operations/busy_flag.h"
#include "catalogue/operations/catalogue_records.h"
#include "catalogue/operations/deletion.h"
#include "catalogue/operations/devices.h"
#include "catalogue/operations/keyboard_layouts.h"
#include "catalogue/operations/label_formats.h"
#include "catalogue/operations/labeller_marks.h"
#include "catalogue/operations/lookups.h"
#include "catalogue/operations/media.h"
#include "catalogue/operations/numbering.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/operations/plu_editing.h"
#include "catalogue/operations/plu_numbers.h"
#include "catalogue/operations/plu_properties.h"

namespace zendra::catalogue {

class CatalogueOperations {
public:
    // The copy buffer is the data module's: it outlives every operations object.
    CatalogueOperations(const Connection& connection, const Settings& settings,
                        platform::ErrorSink& errors,
                        const localisation::TLanguageConvertor& language,
                        PluPropertiesBuffer& copyBuffer)
        : context{connection, settings, errors, language}, numbering(context), records(context),
          pluNumbers(context), pluEditor(context), deletion(context),
          pluProperties(context, copyBuffer), bindings(context), devices(context),
          labellerMarks(context), labelFormats(context), media(context), keyboardLayouts(context),
          busyFlag(context), lookups(context) {}
    CatalogueOperations(const CatalogueOperations&) = delete;
    CatalogueOperations& operator=(const CatalogueOperations&) = delete;

    const OperationContext context;
    const Numbering numbering;
    const CatalogueRecords records;
    const PluNumbers pluNumbers;
    const PluEditor pluEditor;
    const Deletion deletion;
    const PluProperties pluProperties;
    const Bindings bindings;
    const Devices devices;
    const LabellerMarks labellerMarks;
    const LabelFormats labelFormats;
    const Media media;
    const KeyboardLayouts keyboardLayouts;
    const BusyFlag busyFlag;
    const Lookups lookups;
};

} // namespace zendra::catalogue
