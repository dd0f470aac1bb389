import { describe, expect, it } from 'vitest';
import { emptyFilters, objectsListPath } from './objectsQuery';

describe('list request path', () => {
  it.each([
    [{}, 1, '/api/v1/objects?page=1&pageSize=20'],
    [
      { type: 'Apartment', deal: 'Rent', status: 'Active', q: 'центр', manager: '3' },
      2,
      '/api/v1/objects?type=Apartment&deal=Rent&status=Active&q=%D1%86%D0%B5%D0%BD%D1%82%D1%80&manager=3&page=2&pageSize=20',
    ],
    [{ q: ' 2к Ленина ' }, 1, '/api/v1/objects?q=+2%D0%BA+%D0%9B%D0%B5%D0%BD%D0%B8%D0%BD%D0%B0+&page=1&pageSize=20'],
    [{ status: 'Sold', q: 'a&b=c' }, 3, '/api/v1/objects?status=Sold&q=a%26b%3Dc&page=3&pageSize=20'],
  ])('%o page %i', (filters, page, path) => {
    expect(objectsListPath({ ...emptyFilters(), ...filters }, page)).toBe(path);
  });
});
