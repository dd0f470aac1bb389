// Answers of the fake server for an object card in the component tests.

import { fakeServer, type FakeServer, type RouteHandler } from '../foundation/testing/fakeServer';
import type { HostHandler } from '../foundation/testing/fakeHost';

export const TEAM = [
  { id: 3, name: 'Ольга Смирнова' },
  { id: 1, name: 'Пётр' },
];

export const STORED_OBJECT = {
  id: 7,
  title: 'Дом у реки',
  propertyType: 'House',
  dealType: 'Rent',
  price: 9000000,
  ownerPrice: 8000000,
  totalArea: 120.5,
  rooms: 4,
  floor: null,
  floorsTotal: 2,
  description: null,
  assignedManagerId: 3,
  status: 'Active',
  address: 'Тула, Ленина, 3',
  lat: 54.19,
  lon: 37.61,
};

/** The server as a stored object's card sees it; `overrides` replace single answers. */
export function storedObjectServer(
  overrides: Record<string, RouteHandler> = {},
  host: Record<string, HostHandler> = {},
): FakeServer {
  return fakeServer(
    {
      'GET /api/v1/team': () => TEAM,
      'GET /api/v1/objects/7': () => STORED_OBJECT,
      'GET /api/v1/objects/7/attributes': () => ({ livingArea: 80, rentPeriod: 'LongTerm', mortgage: true }),
      'GET /api/v1/objects/7/photos': () => [],
      'GET /api/v1/objects/7/publication': () => [],
      'GET /api/v1/objects/7/comments': () => [],
      'GET /api/v1/objects/pdf-contact': () => ({ contact: 'printer' }),
      ...overrides,
    },
    host,
  );
}

/** The server as a new object's card sees it. */
export function newObjectServer(overrides: Record<string, RouteHandler> = {}): FakeServer {
  return fakeServer({
    'GET /api/v1/team': () => TEAM,
    'GET /api/v1/objects/last-location': () => ({ region: 'Тульская обл', locality: 'Тула' }),
    ...overrides,
  });
}
