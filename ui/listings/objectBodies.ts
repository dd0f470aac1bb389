// Request bodies of the object card. Values typed under a kind or deal that no
// longer applies stay in the form but are not sent.

import { addressBody, type AddressBody, type AddressRecord } from './address';
import { textOrNull, toNumberOrNull, type MemberId } from '../foundation';
import { ATTRIBUTE_KEYS, ATTRIBUTE_KINDS, type Attributes, type MainRecord } from './objectRecord';

export type AttributesBody = { [K in keyof Attributes]: number | boolean | string | null };

export interface UpdateBody {
  title: string;
  price: number | null;
  ownerPrice: number | null;
  totalArea: number | null;
  rooms: number | null;
  floor: number | null;
  floorsTotal: number | null;
  description: string | null;
  address: AddressBody | null;
  attributes: AttributesBody;
}

export interface CreateBody extends UpdateBody {
  propertyType: string;
  dealType: string;
  assignedManagerId: MemberId | null;
}

/** Everything the card holds for one object. */
export interface ObjectDraft {
  main: MainRecord;
  address: AddressRecord;
  attributes: Attributes;
}

export function attributesBody(attributes: Attributes, propertyType: string, dealType: string): AttributesBody {
  const isRent = dealType === 'Rent';
  const depositApplies = isRent && attributes.requiresDeposit === true;
  const body: Partial<Record<keyof Attributes, number | boolean | string | null>> = {};
  for (const key of ATTRIBUTE_KEYS) {
    const kind = ATTRIBUTE_KINDS[key];
    const held = attributes[key];
    if (kind === 'number') body[key] = toNumberOrNull(held);
    else if (kind === 'boolean') body[key] = held === true;
    else body[key] = held === '' || held === null || held === undefined ? null : held;
  }
  if (!isRent) body.rentPeriod = null;
  body.requiresDeposit = depositApplies;
  body.depositAmount = depositApplies ? toNumberOrNull(attributes.depositAmount) : null;
  if (propertyType !== 'Commercial') body.commercialType = null;
  return body as AttributesBody;
}

export function createBody({ main, address, attributes }: ObjectDraft): CreateBody {
  return {
    title: main.title,
    propertyType: main.propertyType,
    dealType: main.dealType,
    price: toNumberOrNull(main.price),
    ownerPrice: toNumberOrNull(main.ownerPrice),
    totalArea: toNumberOrNull(main.totalArea),
    rooms: toNumberOrNull(main.rooms),
    floor: toNumberOrNull(main.floor),
    floorsTotal: toNumberOrNull(main.floorsTotal),
    description: textOrNull(main.description),
    assignedManagerId: main.assignedManagerId,
    address: addressBody(address),
    attributes: attributesBody(attributes, main.propertyType, main.dealType),
  };
}

/** Kind, deal and manager are not part of an update: they are fixed or changed elsewhere. */
export function updateBody({ main, address, attributes }: ObjectDraft): UpdateBody {
  return {
    title: main.title,
    price: toNumberOrNull(main.price),
    ownerPrice: toNumberOrNull(main.ownerPrice),
    totalArea: toNumberOrNull(main.totalArea),
    rooms: toNumberOrNull(main.rooms),
    floor: toNumberOrNull(main.floor),
    floorsTotal: toNumberOrNull(main.floorsTotal),
    description: textOrNull(main.description),
    address: addressBody(address),
    attributes: attributesBody(attributes, main.propertyType, main.dealType),
  };
}

/** The manager PATCH sends the id as text, and the empty text for no manager. */
export function assignBody(managerId: MemberId | null): { managerId: string } {
  return { managerId: managerId === null ? '' : String(managerId) };
}
