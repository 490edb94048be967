#pragma once
// Dataset framework bindings: the classes of datasets, data sources, fields and parameters, their
// common members, and the field-type, update-mode, parameter-type, index-option and update-kind
// ordinals as constants.

namespace qor {

void RegisterDBBindings();

}  // namespace qor
