#!/usr/bin/env python3
"""Per-frame summary of a gl_timeline.so recording.

A frame runs from the end of one glFinish to the end of the next. Prints the
medians (ms from the frame's start) of: the first clear, the first draw, the
call of glFinish, the wait inside it, the whole frame, the time spent inside
glDrawElements and the draws per frame; with --frame K, frame K's events
(D1024@0.50 is a draw of 1024 quads starting 0.50 ms into the frame).

usage: gl-timeline.py RECORDING [--skip FRAMES] [--frame K]
"""
import argparse
import statistics


def frames_of(path):
    events = []
    with open(path) as recording:
        for line in recording:
            kind, time, count = line.split()
            events.append((kind, float(time), int(count)))
    frames, current = [], []
    for event in events:
        current.append(event)
        if event[0] == 'w':
            frames.append(current)
            current = []
    return frames


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('recording')
    parser.add_argument('--skip', type=int, default=60, help='warm-up frames left out')
    parser.add_argument('--frame', type=int, help='print this frame\'s events')
    args = parser.parse_args()
    frames = frames_of(args.recording)
    if len(frames) <= args.skip + 1:
        raise SystemExit('gl-timeline: only %d frames recorded' % len(frames))
    if args.frame is not None:
        start = frames[args.frame - 1][-1][1]
        print(' '.join('%s%s@%.2f' % (kind, count // 6 if count else '', time - start)
                       for kind, time, count in frames[args.frame]))
        return
    rows = []
    for previous, frame in zip(frames[args.skip:], frames[args.skip + 1:]):
        start = previous[-1][1]

        def first(kind):
            return next((time - start for k, time, _ in frame if k == kind), float('nan'))

        in_draws = sum(b[1] - a[1] for a, b in zip(frame, frame[1:]) if a[0] == 'D' and b[0] == 'd')
        draws = sum(1 for event in frame if event[0] == 'D')
        finish_call = first('W')
        end = frame[-1][1] - start
        rows.append((first('C'), first('D'), finish_call, end - finish_call, end, in_draws, draws))
    names = ('clear', 'first draw', 'glFinish called', 'wait in glFinish', 'frame', 'in draws', 'draws')
    for name, column in zip(names, zip(*rows)):
        print('%-18s %8.2f' % (name, statistics.median(column)))


if __name__ == '__main__':
    main()
