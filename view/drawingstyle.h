#pragma once

// Label font size and kind colours (Qt global colour numbers), shared by
// every document window of the process.
struct DrawingStyle
{
    int fontSize = 20;
    int jointColor = 9;
    int beddingColor = 11;
    int faultColor = 7;

    int colorOfKind(int type) const;
};

DrawingStyle &drawingStyle();
