import { describe, expect, it } from 'vitest';
import { funnelWidths, readAnalytics, tileValue } from './analytics';

const steps = (...counts: number[]) => counts.map((count, i) => ({ name: `Шаг ${i}`, count }));

describe('funnel widths', () => {
  it.each([
    ['the largest fills the track', steps(50, 20), [100, 40]],
    ['largest not first', steps(5, 20, 10), [25, 100, 50]],
    ['a single 0: empty track', steps(0), [0]],
    ['all zero: empty tracks', steps(0, 0), [0, 0]],
    ['a single 1 fills', steps(1), [100]],
    ['below 1 scales by 1', steps(0.5), [50]],
    ['no steps', [], []],
  ])('%s', (_name, funnel, widths) => {
    expect(funnelWidths(funnel)).toEqual(widths);
  });
});

describe('analytics answer', () => {
  it.each([
    ['a figure', { kpis: { totalLeads: 12345 } }, 'totalLeads', 12345],
    ['zero is a figure', { kpis: { totalLeads: 0 } }, 'totalLeads', 0],
    ['null', { kpis: { totalLeads: null } }, 'totalLeads', null],
    ['absent key', { kpis: {} }, 'totalLeads', null],
    ['absent kpis', {}, 'totalLeads', null],
  ])('tile: %s', (_name, answer, key, value) => {
    expect(tileValue(answer, key)).toBe(value);
  });

  it.each([
    ['absent lists', {}, { funnel: [], bySource: [], perManager: null }],
    ['null lists', { funnel: null, bySource: null, perManager: null }, { funnel: [], bySource: [], perManager: null }],
    ['empty perManager stays present', { perManager: [] }, { funnel: [], bySource: [], perManager: [] }],
  ])('lists: %s', (_name, answer, parts) => {
    expect(readAnalytics(answer)).toEqual(parts);
  });
});
