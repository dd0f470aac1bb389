// The address record of an object card, the body sent for it, and how typing
// and choosing a suggestion change it.

export const ADDRESS_PARTS = [
  'value',
  'fiasId',
  'lat',
  'lon',
  'postalCode',
  'region',
  'area',
  'city',
  'settlement',
  'street',
  'house',
  'block',
  'flat',
  'kladrId',
  'fiasLevel',
  'qcGeo',
] as const;

export type AddressPart = (typeof ADDRESS_PARTS)[number];
export type AddressPartValue = string | number | null;

/**
 * `value` is the line the user sees. Every other part is either held (possibly
 * null) or unset; an unset part is absent here and left out of the body.
 */
export type AddressRecord = { value: string } & Partial<Record<Exclude<AddressPart, 'value'>, AddressPartValue>>;

export type AddressBody = { [K in AddressPart]?: AddressPartValue };

/** Parts that typing in the address line makes stale; the postal code stays. */
export const PARTS_CLEARED_ON_TYPING = ADDRESS_PARTS.filter(
  (part): part is Exclude<AddressPart, 'value' | 'postalCode'> => part !== 'value' && part !== 'postalCode',
);

/** Parts the user may also type by hand under the address line. */
export type HandTypedPart = 'region' | 'city' | 'postalCode' | 'street' | 'house' | 'block' | 'flat';

export const MIN_SUGGEST_LENGTH = 3;
export const SUGGEST_DELAY_MS = 280;

/** A new object's address: an empty line, every part held as null. */
export function newAddress(): AddressRecord {
  const record: AddressRecord = { value: '' };
  for (const part of ADDRESS_PARTS) if (part !== 'value') record[part] = null;
  return record;
}

/** The last location the user worked in, as region and city of a new object. */
export function withLastLocation(
  address: AddressRecord,
  location: { region?: unknown; locality?: unknown } | null,
): AddressRecord {
  return { ...address, region: textOrNull(location?.region), city: textOrNull(location?.locality) };
}

/**
 * An existing object's address as the object answer gives it: the line and the
 * coordinates; the parts the answer does not carry stay unset so that saving
 * does not overwrite them with nulls.
 */
export function addressOfObject(answer: { address?: unknown; lat?: unknown; lon?: unknown }): AddressRecord {
  return {
    value: typeof answer.address === 'string' ? answer.address : '',
    fiasId: null,
    lat: partValue(answer.lat),
    lon: partValue(answer.lon),
    postalCode: null,
  };
}

/** The request body for the address: null for an empty line. */
export function addressBody(address: AddressRecord): AddressBody | null {
  if (!address.value) return null;
  const body: AddressBody = {};
  for (const part of ADDRESS_PARTS) {
    const held = address[part];
    if (held !== undefined) body[part] = held;
  }
  return body;
}

/** The record after the user typed `line` into the address line. */
export function addressAfterTyping(address: AddressRecord, line: string): AddressRecord {
  const next: AddressRecord = { ...address, value: line };
  for (const part of PARTS_CLEARED_ON_TYPING) next[part] = null;
  return next;
}

/** The record after a hand-typed part changed. */
export function addressWithPart(address: AddressRecord, part: HandTypedPart, text: string): AddressRecord {
  return { ...address, [part]: text };
}

/** Path of the suggestion request for `line`, or null when the line is too short to ask. */
export function suggestPath(line: string): string | null {
  if (line.length < MIN_SUGGEST_LENGTH) return null;
  return '/api/v1/geo/suggest?q=' + encodeURIComponent(line);
}

export type Suggestion = { [K in AddressPart]?: unknown };

/** A chosen suggestion replaces the whole record; a missing city falls back to the settlement. */
export function addressFromSuggestion(suggestion: Suggestion): AddressRecord {
  const record: AddressRecord = { value: typeof suggestion.value === 'string' ? suggestion.value : '' };
  for (const part of ADDRESS_PARTS) if (part !== 'value') record[part] = partValue(suggestion[part]);
  record.city = isMissing(suggestion.city) ? partValue(suggestion.settlement) : partValue(suggestion.city);
  return record;
}

/** The muted line under the address input, or null while there are no coordinates. */
export function coordinatesText(address: AddressRecord): string | null {
  const lat = coordinate(address.lat);
  const lon = coordinate(address.lon);
  if (lat === null || lon === null) return null;
  return '📍 ' + lat.toFixed(5) + ', ' + lon.toFixed(5);
}

function coordinate(held: AddressPartValue | undefined): number | null {
  if (held === null || held === undefined || held === '') return null;
  const n = Number(held);
  return Number.isFinite(n) && n !== 0 ? n : null;
}

function isMissing(value: unknown): boolean {
  return value === null || value === undefined || value === '';
}

function partValue(value: unknown): AddressPartValue {
  return typeof value === 'string' || typeof value === 'number' ? value : null;
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}
