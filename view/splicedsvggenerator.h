#pragma once

#include <QSvgGenerator>

#include <memory>

class SplicedSvgEngine;

// An SVG generator whose output is written as it is painted. Qt's SVG engine
// holds the whole drawing as a string until the end, so a large net is painted
// in segments, each by a generator of its own, and the segments are joined
// into the file the single generator would have written. Configure it as a
// QSvgGenerator with an output device.
class SplicedSvgGenerator : public QSvgGenerator
{
public:
    // About a megabyte of SVG text per segment.
    static constexpr int defaultSegmentElements = 20000;

    // A new segment starts at the first change of state after `segmentElements`
    // shapes, points or texts; 0 starts one at every change.
    explicit SplicedSvgGenerator(int segmentElements = defaultSegmentElements);
    ~SplicedSvgGenerator() override;

    // True when painting could not begin or a segment did not have the shape
    // that lets it be joined: the output is then incomplete and must not be kept.
    bool failed() const;

protected:
    QPaintEngine *paintEngine() const override;

private:
    std::unique_ptr<SplicedSvgEngine> m_engine;
};
