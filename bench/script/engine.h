#pragma once
// The engine start-up shared by the script benchmarks (once per process).

namespace qor::bench {
void StartEngine();
}  // namespace qor::bench
