#pragma once

// One season of the company, replaced with head office's row or removed.
namespace SysStkSeason {

bool stksn_Process();

}  // namespace SysStkSeason
