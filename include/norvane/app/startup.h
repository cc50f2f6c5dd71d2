// The registration both programs run before anything else: the text formats,
// the algorithms and the component classes that the windows' layouts name.
#pragma once

namespace norvane {

void RegisterStartup();

}  // namespace norvane
