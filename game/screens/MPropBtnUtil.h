#pragma once

// Helpers of the prop buttons.
class MPropBtnUtil {
  public:
    // The key of a row of the prop-button table, drawn uniformly; 0 when the table is empty.
    int GetAnRandomPropKey() const;
};
