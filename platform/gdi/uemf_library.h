// libuemf, bound when the first metafile is written rather than when a program starts: only metafile output
// uses it, and a linked library is loaded and relocated by every process, which for a short job costs more
// than its work. Only its header (types and constants) is used at build time.
#pragma once

#include <uemf.h>
#include <upmf.h>
#include <uwmf.h>

namespace pvx {

// The entry points of libuemf that the metafile writers (EMF, EMF+ and WMF) use, with their declared types.
struct TUemfLibrary {
  decltype(&::colorref3_set) colorref3_set = nullptr;
  decltype(&::point32_set) point32_set = nullptr;
  decltype(&::rectl_set) rectl_set = nullptr;
  decltype(&::sizel_set) sizel_set = nullptr;
  decltype(&::logbrush_set) logbrush_set = nullptr;
  decltype(&::extlogpen_set) extlogpen_set = nullptr;
  decltype(&::U_EMRHEADER_set) U_EMRHEADER_set = nullptr;
  decltype(&::U_EMRSETMAPMODE_set) U_EMRSETMAPMODE_set = nullptr;
  decltype(&::U_EMRSETPOLYFILLMODE_set) U_EMRSETPOLYFILLMODE_set = nullptr;
  decltype(&::U_EMRSETMITERLIMIT_set) U_EMRSETMITERLIMIT_set = nullptr;
  decltype(&::U_EMRSELECTOBJECT_set) U_EMRSELECTOBJECT_set = nullptr;
  decltype(&::U_EMREXTCREATEPEN_set) U_EMREXTCREATEPEN_set = nullptr;
  decltype(&::U_EMRCREATEBRUSHINDIRECT_set) U_EMRCREATEBRUSHINDIRECT_set = nullptr;
  decltype(&::U_EMRDELETEOBJECT_set) U_EMRDELETEOBJECT_set = nullptr;
  decltype(&::U_EMRBEGINPATH_set) U_EMRBEGINPATH_set = nullptr;
  decltype(&::U_EMRENDPATH_set) U_EMRENDPATH_set = nullptr;
  decltype(&::U_EMRCLOSEFIGURE_set) U_EMRCLOSEFIGURE_set = nullptr;
  decltype(&::U_EMRMOVETOEX_set) U_EMRMOVETOEX_set = nullptr;
  decltype(&::U_EMRLINETO_set) U_EMRLINETO_set = nullptr;
  decltype(&::U_EMRPOLYBEZIERTO_set) U_EMRPOLYBEZIERTO_set = nullptr;
  decltype(&::U_EMRFILLPATH_set) U_EMRFILLPATH_set = nullptr;
  decltype(&::U_EMRSTROKEPATH_set) U_EMRSTROKEPATH_set = nullptr;
  decltype(&::U_EMRSTROKEANDFILLPATH_set) U_EMRSTROKEANDFILLPATH_set = nullptr;
  decltype(&::U_EMRSELECTCLIPPATH_set) U_EMRSELECTCLIPPATH_set = nullptr;
  decltype(&::U_EMRSAVEDC_set) U_EMRSAVEDC_set = nullptr;
  decltype(&::U_EMRRESTOREDC_set) U_EMRRESTOREDC_set = nullptr;
  decltype(&::U_EMRSTRETCHDIBITS_set) U_EMRSTRETCHDIBITS_set = nullptr;
  decltype(&::U_EMRCOMMENT_set) U_EMRCOMMENT_set = nullptr;
  decltype(&::U_DPO_free) U_DPO_free = nullptr;
  decltype(&::U_PATH_closepath) U_PATH_closepath = nullptr;
  decltype(&::U_PATH_create) U_PATH_create = nullptr;
  decltype(&::U_PATH_lineto) U_PATH_lineto = nullptr;
  decltype(&::U_PATH_moveto) U_PATH_moveto = nullptr;
  decltype(&::U_PATH_polybezierto) U_PATH_polybezierto = nullptr;
  decltype(&::U_PMF_4NUM_set) U_PMF_4NUM_set = nullptr;
  decltype(&::U_PMF_ARGBN_set) U_PMF_ARGBN_set = nullptr;
  decltype(&::U_PMF_ARGBOBJ_set) U_PMF_ARGBOBJ_set = nullptr;
  decltype(&::U_PMF_ARGB_set) U_PMF_ARGB_set = nullptr;
  decltype(&::U_PMF_BITMAP_set) U_PMF_BITMAP_set = nullptr;
  decltype(&::U_PMF_BLENDCOLORS_set) U_PMF_BLENDCOLORS_set = nullptr;
  decltype(&::U_PMF_BRUSH_set) U_PMF_BRUSH_set = nullptr;
  decltype(&::U_PMF_COMPRESSEDIMAGE_set) U_PMF_COMPRESSEDIMAGE_set = nullptr;
  decltype(&::U_PMF_DASHEDLINEDATA_set) U_PMF_DASHEDLINEDATA_set = nullptr;
  decltype(&::U_PMF_GRAPHICSVERSION_set) U_PMF_GRAPHICSVERSION_set = nullptr;
  decltype(&::U_PMF_IMAGEATTRIBUTES_set) U_PMF_IMAGEATTRIBUTES_set = nullptr;
  decltype(&::U_PMF_IMAGE_set) U_PMF_IMAGE_set = nullptr;
  decltype(&::U_PMF_LINEARGRADIENTBRUSHDATA_set) U_PMF_LINEARGRADIENTBRUSHDATA_set = nullptr;
  decltype(&::U_PMF_LINEARGRADIENTBRUSHOPTIONALDATA_set) U_PMF_LINEARGRADIENTBRUSHOPTIONALDATA_set = nullptr;
  decltype(&::U_PMF_PATH_set2) U_PMF_PATH_set2 = nullptr;
  decltype(&::U_PMF_PENDATA_set) U_PMF_PENDATA_set = nullptr;
  decltype(&::U_PMF_PENOPTIONALDATA_set) U_PMF_PENOPTIONALDATA_set = nullptr;
  decltype(&::U_PMF_PEN_set) U_PMF_PEN_set = nullptr;
  decltype(&::U_PMF_POINTF_set) U_PMF_POINTF_set = nullptr;
  decltype(&::U_PMF_RECTF4_set) U_PMF_RECTF4_set = nullptr;
  decltype(&::U_PMF_SOLIDBRUSHDATA_set) U_PMF_SOLIDBRUSHDATA_set = nullptr;
  decltype(&::U_PMF_TRANSFORMMATRIX_set) U_PMF_TRANSFORMMATRIX_set = nullptr;
  decltype(&::U_PMR_CLEAR_set) U_PMR_CLEAR_set = nullptr;
  decltype(&::U_PMR_DRAWIMAGEPOINTS_set) U_PMR_DRAWIMAGEPOINTS_set = nullptr;
  decltype(&::U_PMR_DRAWPATH_set) U_PMR_DRAWPATH_set = nullptr;
  decltype(&::U_PMR_ENDOFFILE_set) U_PMR_ENDOFFILE_set = nullptr;
  decltype(&::U_PMR_FILLPATH_set) U_PMR_FILLPATH_set = nullptr;
  decltype(&::U_PMR_HEADER_set) U_PMR_HEADER_set = nullptr;
  decltype(&::U_PMR_OBJECT_PO_set) U_PMR_OBJECT_PO_set = nullptr;
  decltype(&::U_PMR_RESETCLIP_set) U_PMR_RESETCLIP_set = nullptr;
  decltype(&::U_PMR_SETANTIALIASMODE_set) U_PMR_SETANTIALIASMODE_set = nullptr;
  decltype(&::U_PMR_SETCLIPPATH_set) U_PMR_SETCLIPPATH_set = nullptr;
  decltype(&::U_PMR_SETINTERPOLATIONMODE_set) U_PMR_SETINTERPOLATIONMODE_set = nullptr;
  decltype(&::U_PMR_SETPAGETRANSFORM_set) U_PMR_SETPAGETRANSFORM_set = nullptr;
  decltype(&::U_PMR_SETPIXELOFFSETMODE_set) U_PMR_SETPIXELOFFSETMODE_set = nullptr;
  decltype(&::U_PO_free) U_PO_free = nullptr;
  decltype(&::U_PAIRF_set) U_PAIRF_set = nullptr;
  decltype(&::U_PEN_set) U_PEN_set = nullptr;
  decltype(&::U_WLOGBRUSH_set) U_WLOGBRUSH_set = nullptr;
  decltype(&::U_WMRCREATEBRUSHINDIRECT_set) U_WMRCREATEBRUSHINDIRECT_set = nullptr;
  decltype(&::U_WMRCREATEPENINDIRECT_set) U_WMRCREATEPENINDIRECT_set = nullptr;
  decltype(&::U_WMRDELETEOBJECT_set) U_WMRDELETEOBJECT_set = nullptr;
  decltype(&::U_WMREOF_set) U_WMREOF_set = nullptr;
  decltype(&::U_WMRHEADER_set) U_WMRHEADER_set = nullptr;
  decltype(&::U_WMRPOLYLINE_set) U_WMRPOLYLINE_set = nullptr;
  decltype(&::U_WMRPOLYPOLYGON_set) U_WMRPOLYPOLYGON_set = nullptr;
  decltype(&::U_WMRSELECTOBJECT_set) U_WMRSELECTOBJECT_set = nullptr;
  decltype(&::U_WMRSETPOLYFILLMODE_set) U_WMRSETPOLYFILLMODE_set = nullptr;
  decltype(&::U_WMRSETWINDOWEXT_set) U_WMRSETWINDOWEXT_set = nullptr;
  decltype(&::U_WMRSETWINDOWORG_set) U_WMRSETWINDOWORG_set = nullptr;
  decltype(&::U_WMRSTRETCHDIB_set) U_WMRSTRETCHDIB_set = nullptr;
  decltype(&::point16_set) point16_set = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws ESharedLibrary (its
// message says which library and why) when libuemf.so.0 cannot be loaded or lacks an entry point.
const TUemfLibrary& UemfLibrary();

}  // namespace pvx
