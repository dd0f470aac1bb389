import { describe, expect, it } from 'vitest';
import { agencyBody, dadataBody, mapsBody, newKeyBody, readAgency, readMaps, settingsPaths } from './settings';

const STORED = {
  id: 1,
  name: 'Велмар',
  legalName: null,
  taxRegime: 2,
  inn: '7701234567',
  ogrn: null,
  kpp: null,
  contactEmail: 'info@velmar.ru',
  contactPhone: null,
  subdomain: 'velmar',
  customDomain: null,
  accentColorOverride: null,
  logoUrl: null,
  timezone: 'Europe/Moscow',
  createdAt: '2023-01-01T00:00:00Z',
};

describe('agency body', () => {
  it('sends the whole record back with unknown fields in their places', () => {
    const record = readAgency(STORED);
    record.name = 'Велмар+';
    record.inn = '';
    record.taxRegime = 5;
    expect(JSON.stringify(agencyBody(record))).toBe(
      JSON.stringify({ ...STORED, name: 'Велмар+', taxRegime: 5, inn: '' }),
    );
  });

  it.each([
    ['a record without a regime sends the first one', (({ taxRegime: _, ...rest }) => rest)(STORED), 1],
    ['a null regime stays null', { ...STORED, taxRegime: null }, null],
  ])('%s', (_, answer, regime) => {
    expect(agencyBody(readAgency(answer)).taxRegime).toBe(regime);
  });
});

describe('secrets and descriptions', () => {
  it.each([
    ['maps with an empty key', mapsBody({ key: '', yandexEnabled: true, openFreeEnabled: false }), '{"key":null,"yandexEnabled":true,"openFreeEnabled":false}'],
    ['maps with a key', mapsBody({ key: 'k1', yandexEnabled: false, openFreeEnabled: true }), '{"key":"k1","yandexEnabled":false,"openFreeEnabled":true}'],
    ['an emptied DaData key', dadataBody(''), '{"key":null}'],
    ['a DaData key as typed', dadataBody(' abc '), '{"key":" abc "}'],
    ['a key without description', newKeyBody(''), '{"description":null}'],
    ['a description as typed', newKeyBody(' сайт '), '{"description":" сайт "}'],
  ])('%s', (_, body, text) => {
    expect(JSON.stringify(body)).toBe(text);
  });

  it('reads a missing maps answer as everything off', () => {
    expect(readMaps(null)).toEqual({ key: null, yandexEnabled: false, openFreeEnabled: false });
  });

  it('puts the key id into the revoke path', () => {
    expect(settingsPaths.apiKey(3)).toBe('/api/v1/settings/api-keys/3');
  });
});
