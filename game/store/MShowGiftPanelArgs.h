#pragma once

// Argument of the gift show: the product number that was delivered.
struct MShowGiftPanelArgs {
    int produceId = -1;
};
