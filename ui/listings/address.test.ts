import { describe, expect, it } from 'vitest';
import {
  addressAfterTyping,
  addressBody,
  addressFromSuggestion,
  addressOfObject,
  addressWithPart,
  coordinatesText,
  newAddress,
  suggestPath,
  withLastLocation,
  type AddressRecord,
} from './address';

const chosen = addressFromSuggestion({
  value: 'г Москва, ул Тверская, д 1',
  fiasId: 'f-1',
  lat: 55.757,
  lon: 37.615,
  postalCode: '125009',
  region: 'Москва',
  city: 'Москва',
  street: 'Тверская',
  house: '1',
  kladrId: '77',
  fiasLevel: '8',
  qcGeo: 0,
});

describe('address body', () => {
  const existing = addressOfObject({ address: 'Казань, Баумана, 5', lat: 55.79, lon: 49.12 });

  it.each<[string, AddressRecord, string]>([
    [
      'empty line, hand-typed parts',
      { ...newAddress(), region: 'Татарстан', city: 'Казань', street: 'Баумана' },
      'null',
    ],
    ['empty line on an existing object', { ...existing, value: '' }, 'null'],
    [
      'existing object, untouched',
      existing,
      '{"value":"Казань, Баумана, 5","fiasId":null,"lat":55.79,"lon":49.12,"postalCode":null}',
    ],
    [
      'existing object, region typed by hand',
      addressWithPart(existing, 'region', 'Татарстан'),
      '{"value":"Казань, Баумана, 5","fiasId":null,"lat":55.79,"lon":49.12,"postalCode":null,"region":"Татарстан"}',
    ],
    [
      'new object with a typed line',
      { ...withLastLocation(newAddress(), { region: 'Москва', locality: 'Москва' }), value: 'Тверская 1' },
      '{"value":"Тверская 1","fiasId":null,"lat":null,"lon":null,"postalCode":null,"region":"Москва","area":null,' +
        '"city":"Москва","settlement":null,"street":null,"house":null,"block":null,"flat":null,"kladrId":null,' +
        '"fiasLevel":null,"qcGeo":null}',
    ],
  ])('%s', (_name, record, json) => {
    expect(JSON.stringify(addressBody(record))).toBe(json);
  });
});

describe('typing in the address line', () => {
  it('clears every part but the postal code', () => {
    const typed = addressAfterTyping(chosen, 'г Москва, ул Тверская, д 1');
    expect(typed).toEqual({
      value: 'г Москва, ул Тверская, д 1',
      fiasId: null,
      lat: null,
      lon: null,
      postalCode: '125009',
      region: null,
      area: null,
      city: null,
      settlement: null,
      street: null,
      house: null,
      block: null,
      flat: null,
      kladrId: null,
      fiasLevel: null,
      qcGeo: null,
    });
    expect(coordinatesText(typed)).toBeNull();
  });

  it('leaves an unset postal code unset', () => {
    const typed = addressAfterTyping({ value: 'x' }, 'xy');
    expect('postalCode' in typed).toBe(false);
  });
});

describe('choosing a suggestion', () => {
  it.each([
    ['city present', { value: 'a', city: 'Тула', settlement: 'Косая Гора' }, 'Тула'],
    ['city missing', { value: 'a', settlement: 'Косая Гора' }, 'Косая Гора'],
    ['city empty', { value: 'a', city: '', settlement: 'Косая Гора' }, 'Косая Гора'],
    ['neither', { value: 'a' }, null],
  ])('%s', (_name, suggestion, city) => {
    expect(addressFromSuggestion(suggestion).city).toBe(city);
  });

  it('replaces the whole record, missing parts as null', () => {
    expect(chosen).toMatchObject({
      postalCode: '125009',
      block: null,
      flat: null,
      settlement: null,
      area: null,
    });
    expect(Object.keys(chosen)).toHaveLength(16);
  });
});

describe('suggestion request', () => {
  it.each([
    ['', null],
    ['Мо', null],
    ['Мос', '/api/v1/geo/suggest?q=%D0%9C%D0%BE%D1%81'],
    ['a b&c', '/api/v1/geo/suggest?q=a%20b%26c'],
  ])('%j', (line, path) => {
    expect(suggestPath(line)).toBe(path);
  });
});

describe('coordinates line', () => {
  it.each<[AddressRecord, string | null]>([
    [{ value: 'x', lat: 55.7558, lon: 37.6173 }, '📍 55.75580, 37.61730'],
    [{ value: 'x', lat: '55.1', lon: '37.2' }, '📍 55.10000, 37.20000'],
    [{ value: 'x', lat: 0, lon: 37.6 }, null],
    [{ value: 'x', lat: 55.7, lon: null }, null],
    [{ value: 'x' }, null],
  ])('%o', (record, text) => {
    expect(coordinatesText(record)).toBe(text);
  });
});
