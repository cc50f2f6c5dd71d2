// Makes the manager classes known to the layout loader.
#pragma once

namespace norvane {

void RegisterManagerComponentClasses();

}  // namespace norvane
