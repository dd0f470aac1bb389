import { describe, expect, it } from 'vitest';
import { addressOfObject, newAddress } from './address';
import { assignBody, createBody, updateBody, type ObjectDraft } from './objectBodies';
import { attributesFromAnswer, defaultAttributes, newMainRecord, type Attributes } from './objectRecord';

/** A draft in which every conditional value has been filled in. */
function filledDraft(propertyType: string, dealType: string, attrs: Partial<Attributes> = {}): ObjectDraft {
  return {
    main: { ...newMainRecord(), title: 'Дом у реки', propertyType, dealType, price: 5_000_000 },
    address: newAddress(),
    attributes: {
      ...defaultAttributes(),
      rentPeriod: 'Daily',
      requiresDeposit: true,
      depositAmount: 30000,
      commercialType: 'Office',
      ...attrs,
    },
  };
}

describe('conditional attributes under each kind and deal', () => {
  it.each([
    // kind, deal, extra attributes, expected rentPeriod, requiresDeposit, depositAmount, commercialType
    ['Apartment', 'Sale', {}, null, false, null, null],
    ['Apartment', 'Rent', {}, 'Daily', true, 30000, null],
    ['Commercial', 'Sale', {}, null, false, null, 'Office'],
    ['Commercial', 'Rent', {}, 'Daily', true, 30000, 'Office'],
    ['Apartment', 'Rent', { requiresDeposit: false }, 'Daily', false, null, null],
    ['Apartment', 'Rent', { rentPeriod: '', depositAmount: null }, null, true, null, null],
    ['Commercial', 'Sale', { commercialType: '' }, null, false, null, null],
  ] as const)('%s / %s %o', (kind, deal, extra, rentPeriod, requiresDeposit, depositAmount, commercialType) => {
    const draft = filledDraft(kind, deal, extra);
    for (const body of [createBody(draft), updateBody(draft)]) {
      expect(body.attributes).toMatchObject({ rentPeriod, requiresDeposit, depositAmount, commercialType });
    }
  });
});

describe('create body', () => {
  it('sends every field in order, empty numbers and texts as null', () => {
    const draft: ObjectDraft = {
      main: { ...newMainRecord(), title: '', price: 0, rooms: 2 },
      address: newAddress(),
      attributes: defaultAttributes(),
    };
    const body = createBody(draft);
    expect(Object.keys(body)).toEqual([
      'title',
      'propertyType',
      'dealType',
      'price',
      'ownerPrice',
      'totalArea',
      'rooms',
      'floor',
      'floorsTotal',
      'description',
      'assignedManagerId',
      'address',
      'attributes',
    ]);
    expect(body).toMatchObject({
      title: '',
      propertyType: 'Apartment',
      dealType: 'Sale',
      price: 0,
      ownerPrice: null,
      rooms: 2,
      description: null,
      assignedManagerId: null,
      address: null,
    });
  });

  it.each([
    ['no manager', null, null],
    ['a numeric id', 7, 7],
    ['a text id', 'u-3', 'u-3'],
  ] as const)('manager: %s', (_name, held, sent) => {
    const draft = filledDraft('Apartment', 'Sale');
    draft.main.assignedManagerId = held;
    expect(createBody(draft).assignedManagerId).toBe(sent);
  });
});

describe('manager PATCH body', () => {
  it.each([
    [7, '7'],
    ['u-3', 'u-3'],
    [null, ''],
  ] as const)('%j → managerId %j', (id, text) => {
    expect(assignBody(id)).toEqual({ managerId: text });
  });
});

describe('update body', () => {
  it('carries neither kind, deal nor manager', () => {
    const draft = filledDraft('House', 'Rent');
    draft.main.assignedManagerId = 4;
    draft.main.description = 'Тихо';
    const body = updateBody(draft);
    expect(Object.keys(body)).toEqual([
      'title',
      'price',
      'ownerPrice',
      'totalArea',
      'rooms',
      'floor',
      'floorsTotal',
      'description',
      'address',
      'attributes',
    ]);
    expect(body).toMatchObject({ title: 'Дом у реки', price: 5_000_000, description: 'Тихо' });
  });

  it('sends an untouched existing address with only the parts it holds', () => {
    const draft = filledDraft('Apartment', 'Sale');
    draft.address = addressOfObject({ address: 'Москва, Тверская, 1', lat: 55.7, lon: 37.6 });
    expect(JSON.stringify(updateBody(draft).address)).toBe(
      '{"value":"Москва, Тверская, 1","fiasId":null,"lat":55.7,"lon":37.6,"postalCode":null}',
    );
  });
});

describe('attributes body', () => {
  it('lists all keys in order with empty codes, texts and numbers as null', () => {
    const attrs: Attributes = {
      ...defaultAttributes(),
      livingArea: 30.5,
      buildYear: 0,
      isStudio: true,
      renovation: 'Euro',
      metroName: '',
      metroTimeMin: null,
    };
    const body = createBody({ main: newMainRecord(), address: newAddress(), attributes: attrs }).attributes;
    expect(body).toEqual({
      livingArea: 30.5,
      kitchenArea: null,
      landArea: null,
      ceilingHeight: null,
      isStudio: true,
      buildYear: 0,
      isNewBuilding: false,
      mortgage: false,
      haggle: false,
      renovation: 'Euro',
      buildingType: null,
      balcony: null,
      bathroom: null,
      parking: null,
      lotType: null,
      hasLift: false,
      hasRubbishChute: false,
      metroName: null,
      metroTimeMin: null,
      rentPeriod: null,
      propertyRights: null,
      requiresDeposit: false,
      depositAmount: null,
      commercialType: null,
    });
    expect(Object.keys(body)).toEqual(Object.keys(attributesFromAnswer(null)));
  });
});

describe('attributes from an answer', () => {
  it("takes present values and gives missing or null keys their kind's empty value", () => {
    const attrs = attributesFromAnswer({
      livingArea: 20,
      mortgage: true,
      metroName: null,
      renovation: 'Cosmetic',
    });
    expect(attrs).toMatchObject({
      livingArea: 20,
      mortgage: true,
      renovation: 'Cosmetic',
      haggle: false,
      metroName: '',
      buildYear: null,
      lotType: '',
    });
  });
});
