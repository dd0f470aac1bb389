import { describe, expect, it } from 'vitest';
import { dealsPath, readDeals } from './deals';

describe('deals query', () => {
  it.each([
    ['no filter: nothing after "?"', { status: '', manager: null }, '/api/v1/deals?'],
    ['status only', { status: 'Open', manager: null }, '/api/v1/deals?status=Open'],
    ['manager only, a numeric id', { status: '', manager: 4 }, '/api/v1/deals?manager=4'],
    ['status before manager', { status: 'Cancelled', manager: 7 }, '/api/v1/deals?status=Cancelled&manager=7'],
    ['a text id is encoded', { status: '', manager: 'a b&c' }, '/api/v1/deals?manager=a+b%26c'],
    ['manager id 0 is a choice', { status: 'Completed', manager: 0 }, '/api/v1/deals?status=Completed&manager=0'],
  ])('%s', (_name, filters, path) => {
    expect(dealsPath(filters)).toBe(path);
  });
});

describe('deals answer', () => {
  const deal = { id: 1, objectId: 3, objectTitle: 'Дом', dealType: 'Sale', amount: null, managerName: 'А', status: 'Open', closedAt: null };

  it.each([
    ['null answer', null, [], { count: 0, sum: 0 }],
    ['no items, no totals', {}, [], { count: 0, sum: 0 }],
    ['items null', { items: null, totals: { count: 2, sum: 5 } }, [], { count: 2, sum: 5 }],
    ['totals missing a field', { items: [deal], totals: { count: 1 } }, [deal], { count: 1, sum: 0 }],
    ['both', { items: [deal], totals: { count: 1, sum: 900 } }, [deal], { count: 1, sum: 900 }],
  ])('%s', (_name, answer, rows, totals) => {
    expect(readDeals(answer)).toEqual({ rows, totals });
  });
});
