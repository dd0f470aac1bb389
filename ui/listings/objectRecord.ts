// The object card's main record and attributes: defaults, and how an answer fills them.

import type { MemberId } from '../foundation';

export interface MainRecord {
  title: string;
  propertyType: string;
  dealType: string;
  price: number | null;
  ownerPrice: number | null;
  totalArea: number | null;
  rooms: number | null;
  floor: number | null;
  floorsTotal: number | null;
  description: string;
  /** The manager as the member list gives the id; null for none. */
  assignedManagerId: MemberId | null;
}

export interface Attributes {
  livingArea: number | null;
  kitchenArea: number | null;
  landArea: number | null;
  ceilingHeight: number | null;
  isStudio: boolean;
  buildYear: number | null;
  isNewBuilding: boolean;
  mortgage: boolean;
  haggle: boolean;
  renovation: string;
  buildingType: string;
  balcony: string;
  bathroom: string;
  parking: string;
  lotType: string;
  hasLift: boolean;
  hasRubbishChute: boolean;
  metroName: string;
  metroTimeMin: number | null;
  rentPeriod: string;
  propertyRights: string;
  requiresDeposit: boolean;
  depositAmount: number | null;
  commercialType: string;
}

type AttributeKind = 'number' | 'boolean' | 'text';

/** Every attribute with the kind of its value, in the order the body lists them. */
export const ATTRIBUTE_KINDS = {
  livingArea: 'number',
  kitchenArea: 'number',
  landArea: 'number',
  ceilingHeight: 'number',
  isStudio: 'boolean',
  buildYear: 'number',
  isNewBuilding: 'boolean',
  mortgage: 'boolean',
  haggle: 'boolean',
  renovation: 'text',
  buildingType: 'text',
  balcony: 'text',
  bathroom: 'text',
  parking: 'text',
  lotType: 'text',
  hasLift: 'boolean',
  hasRubbishChute: 'boolean',
  metroName: 'text',
  metroTimeMin: 'number',
  rentPeriod: 'text',
  propertyRights: 'text',
  requiresDeposit: 'boolean',
  depositAmount: 'number',
  commercialType: 'text',
} as const satisfies Record<keyof Attributes, AttributeKind>;

export const ATTRIBUTE_KEYS = Object.keys(ATTRIBUTE_KINDS) as (keyof Attributes)[];

const EMPTY_OF_KIND = { number: null, boolean: false, text: '' } as const;

export function newMainRecord(): MainRecord {
  return {
    title: '',
    propertyType: 'Apartment',
    dealType: 'Sale',
    price: null,
    ownerPrice: null,
    totalArea: null,
    rooms: null,
    floor: null,
    floorsTotal: null,
    description: '',
    assignedManagerId: null,
  };
}

export function defaultAttributes(): Attributes {
  return attributesFromAnswer(null);
}

/** Each key takes the answer's value, or its kind's empty value when missing or null. */
export function attributesFromAnswer(answer: Record<string, unknown> | null | undefined): Attributes {
  const result: Record<string, unknown> = {};
  for (const key of ATTRIBUTE_KEYS) {
    const held = answer?.[key];
    result[key] = held === null || held === undefined ? EMPTY_OF_KIND[ATTRIBUTE_KINDS[key]] : held;
  }
  return result as unknown as Attributes;
}

/** What the object answer gives the main record, besides its status. */
export interface ObjectAnswer {
  title?: string | null;
  propertyType?: string;
  dealType?: string;
  price?: number | null;
  ownerPrice?: number | null;
  totalArea?: number | null;
  rooms?: number | null;
  floor?: number | null;
  floorsTotal?: number | null;
  description?: string | null;
  assignedManagerId?: MemberId | null;
  status?: string;
  address?: string | null;
  lat?: number | null;
  lon?: number | null;
}

export function mainFromAnswer(answer: ObjectAnswer): MainRecord {
  const defaults = newMainRecord();
  return {
    title: answer.title ?? '',
    propertyType: answer.propertyType ?? defaults.propertyType,
    dealType: answer.dealType ?? defaults.dealType,
    price: answer.price ?? null,
    ownerPrice: answer.ownerPrice ?? null,
    totalArea: answer.totalArea ?? null,
    rooms: answer.rooms ?? null,
    floor: answer.floor ?? null,
    floorsTotal: answer.floorsTotal ?? null,
    description: answer.description ?? '',
    assignedManagerId: answer.assignedManagerId ?? null,
  };
}
