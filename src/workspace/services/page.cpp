/*
 * Hands the Qt parent to the model base and keeps the id.
 */
#include "workspace/services/page.h"

namespace nubex::workspace {

Page::Page(std::string id, QObject* parent) : fw::Model(parent), id_(std::move(id)) {}

} // namespace nubex::workspace
