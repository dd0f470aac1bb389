import { describe, expect, it } from 'vitest';
import { feedPaths, readCheck, readOverview } from './feeds';

describe('feed requests', () => {
  it.each([
    ['avito', '/api/v1/feeds/validate?platform=avito'],
    ['yandex realty', '/api/v1/feeds/validate?platform=yandex%20realty'],
    ['a&b=c', '/api/v1/feeds/validate?platform=a%26b%3Dc'],
    ['циан+', '/api/v1/feeds/validate?platform=%D1%86%D0%B8%D0%B0%D0%BD%2B'],
  ])('percent-encodes the platform code %j', (code, path) => {
    expect(feedPaths.validate(code)).toBe(path);
  });

  it.each([
    [null, { totalActive: 0, platforms: [] }],
    [{ totalActive: 4, platforms: null }, { totalActive: 4, platforms: [] }],
  ])('reads a sparse overview %j', (answer, overview) => {
    expect(readOverview(answer as never)).toEqual(overview);
  });

  it('reads a check without problems as an empty list', () => {
    expect(readCheck({ validCount: 3, errorCount: 0 })).toEqual({ validCount: 3, errorCount: 0, errors: [] });
  });
});
